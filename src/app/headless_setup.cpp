/*
 * Turns the run's switches into SetupOptions and passes them to setup_app. The endpoints, update
 * key and featured servers files are read before that call, so an error in one ends the run before
 * setup_app creates the data folder.
 */
#include "app/headless_setup.hpp"

#include "app/endpoints_file.hpp"
#include "app/setup.hpp"
#include "app/update_key_file.hpp"
#include "platform/fs.hpp"
#include "platform/memory_credentials.hpp"
#include "servers/featured_servers.hpp"

namespace quarn {

Result<SetupOptions> headless_setup_options(const HeadlessOptions& options) {
  auto endpoints = TRY(load_endpoints_file(options.endpoints_file));
  SetupOptions setup;
  setup.endpoints = std::move(endpoints);
  // Just the path is handed on, so a problem with this file can't show until setup_app builds the
  // HTTP client.
  setup.http.ca_file = options.ca_file;
  // Left null otherwise, which SetupOptions takes as the desktop's own store.
  if (options.memory_credentials) setup.credentials = std::make_shared<MemoryCredentialStore>();
  if (!options.update_key_file.empty())
    setup.update_key = TRY(load_update_key_file(options.update_key_file));
  if (!options.featured_servers_file.empty()) {
    auto text = TRY(read_file(options.featured_servers_file));
    setup.featured_servers = std::make_shared<const FeaturedTable>(TRY(FeaturedTable::parse(text)));
  }
  return setup;
}

Result<Application> setup_headless(const AppHandle& app, const HeadlessOptions& options) {
  return setup_app(app, TRY(headless_setup_options(options)));
}

}  // namespace quarn
