#include <fmt/format.h>

#include <algorithm>

#include "commands/families.hpp"
#include "commands/replies.hpp"
#include "platform/random.hpp"
#include "servers/server_fields.hpp"
#include "servers/server_list.hpp"
#include "servers/server_store.hpp"
#include "util/clock.hpp"

namespace quarn {

namespace {

Result<std::string> list_servers(AppState& state, const Args&) {
  json::Writer w;
  w.begin_array();
  for (const ServerEntry& row :
       server_entries(load_servers(state.data_dir), featured_servers(state.featured_servers.get())))
    write_server_entry(w, row);
  w.end_array();
  return w.take();
}

Result<std::string> add_server(AppState& state, const Args& args) {
  auto name = TRY(args.text("name"));
  auto address = TRY(args.text("address"));
  auto fields = TRY(validate_server_fields(name, address));
  auto store = load_servers(state.data_dir);
  for (const CustomServer& s : store.custom)
    if (same_server_address(s.address, fields.address))
      return fail(Error::msg(fmt::format("{} is already in your servers.", fields.address)));
  CustomServer added{uuid_v4_simple(), std::move(fields.name), std::move(fields.address),
                     unix_time_ms()};
  const std::string id = added.id;
  store.custom.insert(store.custom.begin(), std::move(added));
  TRY(replace_servers(state.data_dir, store));
  json::Writer w;
  for (const ServerEntry& row :
       server_entries(store, featured_servers(state.featured_servers.get())))
    if (!row.featured && row.id == id) {
      write_server_entry(w, row);
      break;
    }
  return w.take();
}

Result<std::string> edit_server(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto name = TRY(args.text("name"));
  auto address = TRY(args.text("address"));
  auto fields = TRY(validate_server_fields(name, address));
  auto store = load_servers(state.data_dir);
  auto it = std::ranges::find(store.custom, id, &CustomServer::id);
  if (it == store.custom.end()) return fail(Error::msg("That server no longer exists."));
  it->name = std::move(fields.name);
  it->address = std::move(fields.address);
  TRY(replace_servers(state.data_dir, store));
  return null_reply();
}

Result<std::string> remove_server(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto store = load_servers(state.data_dir);
  std::erase_if(store.custom, [&](const CustomServer& s) { return s.id == id; });
  std::erase(store.hidden, id);
  TRY(replace_servers(state.data_dir, store));
  return null_reply();
}

Result<std::string> set_server_hidden(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto hidden = TRY(args.flag("hidden"));
  auto store = load_servers(state.data_dir);
  std::erase(store.hidden, id);
  if (hidden) store.hidden.push_back(std::move(id));
  TRY(replace_servers(state.data_dir, store));
  return null_reply();
}

}  // namespace

void add_server_commands(CommandTable& table) {
  const auto id = arg<std::string>("id");
  const auto name = arg<std::string>("name");
  const auto address = arg<std::string>("address");
  table.add("list_servers", Runs::Sync, list_servers, {returns<std::vector<ServerEntry>>()});
  table.add("add_server", Runs::Sync, add_server, {returns<ServerEntry>(), {name, address}});
  table.add("edit_server", Runs::Sync, edit_server,
            {returns<std::nullptr_t>(), {id, name, address}});
  table.add("remove_server", Runs::Sync, remove_server, {returns<std::nullptr_t>(), {id}});
  table.add("set_server_hidden", Runs::Sync, set_server_hidden,
            {returns<std::nullptr_t>(), {id, arg<bool>("hidden")}});
}

}  // namespace quarn
