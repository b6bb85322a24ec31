/*
 * Joins the stored servers and the featured table into one list of rows, and writes such rows as
 * JSON. server_entries does the joining; known_servers feeds it the store read from disk and keeps
 * just the names and addresses. One field table drives both the JSON writer and the TypeScript
 * type, so a field added there reaches both.
 */
#include "servers/server_list.hpp"

#include <algorithm>

#include "servers/featured_servers.hpp"

namespace quarn {

namespace {

const std::vector<json::Field<ServerEntry>>& entry_fields() {
  static const std::vector<json::Field<ServerEntry>> fields{
      json::field("id", &ServerEntry::id),
      json::field("name", &ServerEntry::name),
      json::field("address", &ServerEntry::address),
      json::field("category", &ServerEntry::category),
      json::field("description", &ServerEntry::description),
      json::field("featured", &ServerEntry::featured),
      json::field("hidden", &ServerEntry::hidden),
  };
  return fields;
}

}  // namespace

std::vector<ServerEntry> server_entries(const ServerStore& store,
                                        std::span<const FeaturedServer> featured) {
  // Own and featured ids share the one hidden list, so the same test serves both loops.
  auto is_hidden = [&](std::string_view id) {
    return std::ranges::find(store.hidden, id) != store.hidden.end();
  };
  std::vector<ServerEntry> rows;
  rows.reserve(store.custom.size() + featured.size());
  // The values go by position and must follow the member order of ServerEntry; the two nullopt are
  // category and description.
  for (const CustomServer& s : store.custom)
    rows.push_back({s.id, s.name, s.address, std::nullopt, std::nullopt, false, is_hidden(s.id)});
  for (const FeaturedServer& f : featured)
    rows.push_back({std::string(f.id), std::string(f.name), std::string(f.address),
                    std::string(f.category), std::string(f.description), true, is_hidden(f.id)});
  return rows;
}

void write_server_entry(json::Writer& w, const ServerEntry& entry) {
  json::write_record(w, entry, entry_fields());
}

void write_node(json::Writer& w, const ServerEntry& entry) {
  write_server_entry(w, entry);
}

std::string ts_node(json::TsSink& ts, std::type_identity<ServerEntry>) {
  return json::ts_record(ts, "ServerEntry", entry_fields());
}

std::vector<std::pair<std::string, std::string>> known_servers(
    const std::filesystem::path& data_dir, std::span<const FeaturedServer> featured) {
  std::vector<std::pair<std::string, std::string>> known;
  // The rows own their strings and live until the loop ends, so both can be moved out.
  for (ServerEntry& row : server_entries(load_servers(data_dir), featured))
    known.emplace_back(std::move(row.name), std::move(row.address));
  return known;
}

}  // namespace quarn
