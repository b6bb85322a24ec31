/*
 * Answers with a server's status by pinging the address the page gives, using nothing from the
 * application state; it runs Async so that a slow server doesn't hold up the caller.
 */
#include "commands/families.hpp"
#include "servers/ping.hpp"

namespace quarn {

namespace {

struct PingArgs {
  std::string address;
  static ArgFields<PingArgs> fields() { return {arg("address", &PingArgs::address)}; }
};

Result<ServerStatus> ping_server(AppState&, const PingArgs& args) {
  return server_list_ping(args.address);
}

}  // namespace

void add_ping_commands(CommandTable& table) {
  table.add("ping_server", Runs::Async, ping_server);
}

}  // namespace quarn
