#include "importer/found_instance.hpp"

namespace quarn {

namespace {

const std::vector<json::Field<ExternalInstance>>& external_instance_fields() {
  using E = ExternalInstance;
  static const std::vector<json::Field<E>> fields = {
      json::field("source", &E::source),
      json::field("path", &E::path),
      json::field("name", &E::name),
      json::field("gameVersion", &E::game_version),
      json::field("loader", &E::loader),
      json::field("loaderVersion", &E::loader_version),
      json::field("modCount", &E::mod_count),
      json::field("worldCount", &E::world_count),
      json::field("sizeBytes", &E::size_bytes),
      json::field("playTimeSecs", &E::play_time_secs),
      json::field("importedAs", &E::imported_as),
      json::field("note", &E::note),
      json::field("problem", &E::problem),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const ExternalInstance& row) {
  json::write_record(w, row, external_instance_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<ExternalInstance>) {
  return json::ts_record(ts, "ExternalInstance", external_instance_fields());
}

}  // namespace quarn
