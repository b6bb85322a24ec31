#include "app/headless_setup.hpp"

#include "app/endpoints_file.hpp"
#include "app/setup.hpp"
#include "app/update_key_file.hpp"
#include "platform/memory_credentials.hpp"

namespace quarn {

Result<Application> setup_headless(const AppHandle& app, const HeadlessOptions& options) {
  auto endpoints = TRY(load_endpoints_file(options.endpoints_file));
  SetupOptions setup;
  setup.endpoints = std::move(endpoints);
  setup.http.ca_file = options.ca_file;
  if (options.memory_credentials) setup.credentials = std::make_shared<MemoryCredentialStore>();
  if (!options.update_key_file.empty())
    setup.update_key = TRY(load_update_key_file(options.update_key_file));
  return setup_app(app, setup);
}

}  // namespace quarn
