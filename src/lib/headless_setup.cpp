/*
 * Runs the common setup with endpoints read from a file, which is loaded first so that a bad one
 * fails before setup_app touches the disk.
 */
#include "lib/headless_setup.hpp"

#include "lib/endpoints_file.hpp"
#include "lib/setup.hpp"
#include "platform/memory_credentials.hpp"

namespace quarn {

Result<std::shared_ptr<AppState>> setup_headless(const AppHandle& app,
                                                 const HeadlessOptions& options) {
  auto endpoints = load_endpoints_file(options.endpoints_file);
  if (!endpoints) return fail(endpoints.error());
  SetupOptions setup;
  setup.endpoints = std::move(*endpoints);
  auto state = setup_app(app, setup);
  if (!state) return fail(state.error());
  // Done last because the state exists only once setup_app has succeeded.
  if (options.memory_credentials) (*state)->credentials = std::make_shared<MemoryCredentialStore>();
  return state;
}

}  // namespace quarn
