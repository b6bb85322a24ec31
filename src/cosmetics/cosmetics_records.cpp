/*
 * Reads capes and presets from JSON, writes them and the status back, and renders a type
 * description of each through the ts_node overloads. One field list per record drives every
 * overload for it, so a member added to a list reaches reading, writing and description together.
 * The std::type_identity arguments carry no data; they just let overload resolution pick the
 * record.
 */
#include "cosmetics/cosmetics_records.hpp"

namespace quarn {

using json::Node;
using json::Road;

namespace {

// Built on the first call and shared by reference afterwards; C++ guarantees that concurrent first
// calls initialise a function-local static once.
const std::vector<json::Field<QuarnCape>>& cape_fields() {
  static const std::vector<json::Field<QuarnCape>> fields{
      json::field("id", &QuarnCape::id, true),
      json::field("url", &QuarnCape::url, true),
      json::field("w", &QuarnCape::w, true),
      json::field("h", &QuarnCape::h, true),
      json::field("frames", &QuarnCape::frames, true),
      json::field("delay", &QuarnCape::delay, true),
  };
  return fields;
}

const std::vector<json::Field<Preset>>& preset_fields() {
  static const std::vector<json::Field<Preset>> fields{
      json::field("slug", &Preset::slug, true),
      json::field("name", &Preset::name, true),
      json::field("cape", &Preset::cape, true),
  };
  return fields;
}

// Serves writing and the type description alone: CosmeticsStatus is put together in code from
// several answers, so it has no read_node.
const std::vector<json::Field<CosmeticsStatus>>& status_fields() {
  static const std::vector<json::Field<CosmeticsStatus>> fields{
      json::field("cape", &CosmeticsStatus::cape),
      json::field("presets", &CosmeticsStatus::presets),
      json::field("online", &CosmeticsStatus::online),
      json::field("players", &CosmeticsStatus::players),
  };
  return fields;
}

}  // namespace

json::ReadResult<QuarnCape> read_node(const Node& n, Road road, std::type_identity<QuarnCape>) {
  return json::read_record<QuarnCape>(n, road, "struct QuarnCape", QuarnCape{}, cape_fields());
}

json::ReadResult<Preset> read_node(const Node& n, Road road, std::type_identity<Preset>) {
  return json::read_record<Preset>(n, road, "struct Preset", Preset{}, preset_fields());
}

void write_node(json::Writer& w, const QuarnCape& cape) {
  json::write_record(w, cape, cape_fields());
}

void write_node(json::Writer& w, const Preset& preset) {
  json::write_record(w, preset, preset_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<QuarnCape>) {
  return json::ts_record(ts, "QuarnCape", cape_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<Preset>) {
  // The described name is "CosmeticsPreset", unlike the C++ type; whatever refers to the
  // description must use that one.
  return json::ts_record(ts, "CosmeticsPreset", preset_fields());
}

void write_node(json::Writer& w, const CosmeticsStatus& v) {
  json::write_record(w, v, status_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<CosmeticsStatus>) {
  return json::ts_record(ts, "CosmeticsStatus", status_fields());
}

}  // namespace quarn
