#include "commands/families.hpp"
#include "servers/ping.hpp"

namespace quarn {

namespace {

Result<std::string> ping_server(AppState&, const Args& args) {
  auto address = TRY(args.text("address"));
  auto status = TRY(server_list_ping(address));
  json::Writer w;
  write_server_status(w, status);
  return w.take();
}

}  // namespace

void add_ping_commands(CommandTable& table) {
  table.add("ping_server", Runs::Async, ping_server,
            {returns<ServerStatus>(), {arg<std::string>("address")}});
}

}  // namespace quarn
