/*
 * Keeps the player's own server list and shows it together with the featured servers. Nothing is
 * held between calls: each command loads the store from the data directory, and those that change
 * it edit that copy and write the whole of it back with replace_servers. A failed check or write
 * therefore leaves no half-made change in memory. The commands run Sync, so each has finished its
 * load and its write before the call returns.
 */
#include <fmt/format.h>

#include <algorithm>

#include "commands/args.hpp"
#include "commands/families.hpp"
#include "platform/random.hpp"
#include "servers/server_fields.hpp"
#include "servers/server_list.hpp"
#include "servers/server_store.hpp"
#include "util/clock.hpp"

namespace quarn {

namespace {

struct AddServerArgs {
  std::string name;
  std::string address;
  static ArgFields<AddServerArgs> fields() {
    return {arg("name", &AddServerArgs::name), arg("address", &AddServerArgs::address)};
  }
};

struct EditServerArgs {
  std::string id;
  std::string name;
  std::string address;
  static ArgFields<EditServerArgs> fields() {
    return {arg("id", &EditServerArgs::id), arg("name", &EditServerArgs::name),
            arg("address", &EditServerArgs::address)};
  }
};

struct ServerHiddenArgs {
  std::string id;
  bool hidden = false;
  static ArgFields<ServerHiddenArgs> fields() {
    return {arg("id", &ServerHiddenArgs::id), arg("hidden", &ServerHiddenArgs::hidden)};
  }
};

Error no_such_server() {
  return Error::msg("That server no longer exists.");
}

Result<std::vector<ServerEntry>> list_servers(AppState& state, const NoArgs&) {
  return server_entries(load_servers(state.data_dir),
                        featured_servers(state.featured_servers.get()));
}

Result<ServerEntry> add_server(AppState& state, const AddServerArgs& args) {
  // Validation comes before the duplicate check, which compares the address as validated and not
  // as typed.
  auto fields = TRY(validate_server_fields(args.name, args.address));
  auto store = load_servers(state.data_dir);
  for (const CustomServer& s : store.custom)
    if (same_server_address(s.address, fields.address))
      return fail(Error::msg(fmt::format("{} is already in your servers.", fields.address)));
  CustomServer added{uuid_v4_simple(), std::move(fields.name), std::move(fields.address),
                     unix_time_ms()};
  // The id is copied now because the entry is moved into the store on the next line.
  const std::string id = added.id;
  // Inserted at the front, so the newest server comes first in the stored list.
  store.custom.insert(store.custom.begin(), std::move(added));
  TRY(replace_servers(state.data_dir, store));
  // The reply is the row as list_servers would build it, so the page can show it without asking
  // again. Featured rows are passed over, so only the player's own entry can match.
  for (ServerEntry& row : server_entries(store, featured_servers(state.featured_servers.get())))
    if (!row.featured && row.id == id) return std::move(row);
  return fail(no_such_server());
}

Result<std::nullptr_t> edit_server(AppState& state, const EditServerArgs& args) {
  auto fields = TRY(validate_server_fields(args.name, args.address));
  auto store = load_servers(state.data_dir);
  // Name and address change in place, so the entry keeps its id, its position and whether it is
  // hidden.
  auto it = std::ranges::find(store.custom, args.id, &CustomServer::id);
  if (it == store.custom.end()) return fail(no_such_server());
  it->name = std::move(fields.name);
  it->address = std::move(fields.address);
  TRY(replace_servers(state.data_dir, store));
  return nullptr;
}

Result<std::nullptr_t> remove_server(AppState& state, const IdArgs& args) {
  auto store = load_servers(state.data_dir);
  // An id that isn't in the list removes nothing and still succeeds, so a repeated removal is
  // harmless. The hidden mark goes too, or it would stay behind with no server.
  std::erase_if(store.custom, [&](const CustomServer& s) { return s.id == args.id; });
  std::erase(store.hidden, args.id);
  TRY(replace_servers(state.data_dir, store));
  return nullptr;
}

Result<std::nullptr_t> set_server_hidden(AppState& state, const ServerHiddenArgs& args) {
  auto store = load_servers(state.data_dir);
  // Erasing first keeps an id in the list at most once: hiding "a" twice leaves one "a", and
  // showing it is the erase alone.
  std::erase(store.hidden, args.id);
  if (args.hidden) store.hidden.push_back(args.id);
  TRY(replace_servers(state.data_dir, store));
  return nullptr;
}

}  // namespace

void add_server_commands(CommandTable& table) {
  table.add("list_servers", Runs::Sync, list_servers);
  table.add("add_server", Runs::Sync, add_server);
  table.add("edit_server", Runs::Sync, edit_server);
  table.add("remove_server", Runs::Sync, remove_server);
  table.add("set_server_hidden", Runs::Sync, set_server_hidden);
}

}  // namespace quarn
