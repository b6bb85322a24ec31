/*
 * Reads and writes servers.json, with one field table per type used in both directions. Reads from
 * disk go through read_store, which tells a missing file from one that is there but can't be used.
 * load_servers drops that difference and gives an empty store, while replace_servers acts on it
 * and keeps a copy before it saves.
 */
#include "servers/server_store.hpp"

#include <fmt/format.h>

#include "platform/fs.hpp"
#include "platform/keep_aside.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

using json::Field;
using json::Node;
using json::Road;

// These keys are the file's format: renaming one breaks the match with files already saved.
const std::vector<Field<CustomServer>>& custom_server_fields() {
  static const std::vector<Field<CustomServer>> fields{
      json::field("id", &CustomServer::id),
      json::field("name", &CustomServer::name),
      json::field("address", &CustomServer::address),
      json::field("addedAt", &CustomServer::added_at),
  };
  return fields;
}

const std::vector<Field<ServerStore>>& store_fields() {
  static const std::vector<Field<ServerStore>> fields{
      json::field("custom", &ServerStore::custom),
      json::field("hidden", &ServerStore::hidden),
  };
  return fields;
}

struct StoreRead {
  ServerStore store;
  // Something is at the path, but not a store: a change must not replace it
  // unseen.
  bool unreadable = false;
  // Set only when the reading itself failed; text that was read but didn't parse leaves it empty.
  std::optional<Error> read_error;
};

StoreRead read_store(const fs::path& file) {
  auto text = read_file(file);
  if (!text) {
    // A link to nothing counts as no file: the save replaces the link only.
    if (!file_info(file)) return {};
    return {{}, true, text.error()};
  }
  auto store = parse_servers(*text);
  if (!store) return {{}, true, std::nullopt};
  return {std::move(*store), false, std::nullopt};
}

}  // namespace

// Found by the toolkit for the elements of `custom`.
json::ReadResult<CustomServer> read_node(const Node& n, Road road,
                                         std::type_identity<CustomServer>) {
  return json::read_record(n, road, "struct CustomServer", CustomServer{}, custom_server_fields());
}

void write_node(json::Writer& w, const CustomServer& s) {
  json::write_record(w, s, custom_server_fields());
}

fs::path servers_file(const fs::path& data_dir) {
  return data_dir / "servers.json";
}

Result<ServerStore> parse_servers(std::string_view text) {
  auto doc = json::parse_document(text);
  if (!doc) return fail(json::to_error(doc.error()));
  auto store =
      json::read_record(*doc, Road::Text, "struct ServerStore", ServerStore{}, store_fields());
  if (!store) return fail(json::to_error(store.error()));
  return std::move(*store);
}

std::string servers_text(const ServerStore& store) {
  json::Writer w(json::Writer::Style::Pretty);
  json::write_record(w, store, store_fields());
  return w.take();
}

ServerStore load_servers(const fs::path& data_dir) {
  // An unusable file looks just like an empty store here, so a change built on this result has to
  // be saved with replace_servers.
  return read_store(servers_file(data_dir)).store;
}

Status save_servers(const fs::path& data_dir, const ServerStore& store) {
  return write_atomic(servers_file(data_dir), servers_text(store), Durability::Record);
}

Status replace_servers(const fs::path& data_dir, const ServerStore& store) {
  const fs::path file = servers_file(data_dir);
  StoreRead before = read_store(file);
  // The copy has to come before the save, which puts new text in the file's place. An empty path
  // from keep_aside means there is no copy, so nothing is written. A missing file isn't unreadable
  // and goes straight to the save.
  if (before.unreadable && keep_aside(file).empty()) {
    if (before.read_error) return fail(*before.read_error);
    return fail(
        Error::io(fmt::format("couldn't keep a copy of {} before replacing it", path_text(file))));
  }
  return save_servers(data_dir, store);
}

}  // namespace quarn
