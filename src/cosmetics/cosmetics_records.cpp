#include "cosmetics/cosmetics_records.hpp"

namespace quarn {

using json::Node;
using json::Road;

namespace {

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

std::string cosmetics_status_json(const CosmeticsStatus& status) {
  json::Writer w;
  w.begin_object();
  w.key("cape");
  json::write_as(w, status.cape);
  w.key("presets");
  json::write_as(w, status.presets);
  w.key("online");
  json::write_as(w, status.online);
  w.key("players");
  json::write_as(w, status.players);
  w.end_object();
  return w.take();
}

std::string quarn_cape_json(const std::optional<QuarnCape>& cape) {
  json::Writer w;
  json::write_as(w, cape);
  return w.take();
}

}  // namespace quarn
