#pragma once
// The server list as the UI and the presence see it: the player's own servers
// in stored order, then the featured ones in table order, hidden rows included.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "servers/featured_servers.hpp"
#include "servers/server_store.hpp"
#include "util/json.hpp"

namespace quarn {

struct ServerEntry {
  std::string id;
  std::string name;
  std::string address;
  std::optional<std::string> category;     // none for an own server
  std::optional<std::string> description;  // none for an own server
  bool featured = false;
  bool hidden = false;  // the id is among the store's hidden marks
};

std::vector<ServerEntry> server_entries(
    const ServerStore& store, std::span<const FeaturedServer> featured = featured_servers());

// One row as compact JSON for the UI, absent texts as null.
void write_server_entry(json::Writer& w, const ServerEntry& entry);
void write_node(json::Writer& w, const ServerEntry& entry);
std::string ts_node(json::TsSink& ts, std::type_identity<ServerEntry>);

// (name, address) of every row of the list in its order, hidden rows
// included, read from servers.json in `data_dir`. Never fails and never
// writes; any thread may call it.
std::vector<std::pair<std::string, std::string>> known_servers(
    const std::filesystem::path& data_dir,
    std::span<const FeaturedServer> featured = featured_servers());

}  // namespace quarn
