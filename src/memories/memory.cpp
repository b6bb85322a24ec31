/*
 * Maps memories and their spots to and from JSON through tables that pair each key with a member.
 * Two tables serve Memory: the record file uses the stored keys alone, while the reply starts from
 * a copy of them and adds the media. Reading goes from text to a node tree, then from the tree to
 * a Memory, and a failure in either step becomes the program's common error.
 */
#include "memories/memory.hpp"

#include "platform/fs.hpp"

namespace quarn {

namespace {

using json::Field;
using json::Node;
using json::Road;

// The trailing true marks a key that must be present; the two biome keys may be absent.
const std::vector<Field<Spot>>& spot_fields() {
  static const std::vector<Field<Spot>> fields{
      json::field("dimension", &Spot::dimension, true),
      json::field("biome", &Spot::biome),
      json::field("biomeName", &Spot::biome_name),
      json::field("x", &Spot::x, true),
      json::field("y", &Spot::y, true),
      json::field("z", &Spot::z, true),
  };
  return fields;
}

// The stored keys only: media keys in a file are unknown here, so they are
// skipped on reading and never written.
const std::vector<Field<Memory>>& memory_fields() {
  // The reply copies this table, so a key added here shows up in the record file and in the reply
  // alike.
  static const std::vector<Field<Memory>> fields{
      json::field("id", &Memory::id, true),
      json::field("at", &Memory::at, true),
      json::field("instanceId", &Memory::instance_id, true),
      json::field("instanceName", &Memory::instance_name, true),
      json::field("gameVersion", &Memory::game_version, true),
      json::field("loader", &Memory::loader, true),
      json::field("world", &Memory::world),
      json::field("server", &Memory::server),
      json::field("category", &Memory::category, true),
      json::field("title", &Memory::title, true),
      json::field("description", &Memory::description, true),
      json::field("advancement", &Memory::advancement, true),
      json::field("advancementId", &Memory::advancement_id),
      json::field("spot", &Memory::spot),
      json::field("favorite", &Memory::favorite, true),
  };
  return fields;
}

// The reply: the stored keys, then the media each only when present.
const std::vector<Field<Memory>>& memory_reply_fields() {
  // Never destroyed: a background thread may still write one while the process exits.
  static const auto& fields = *new std::vector<Field<Memory>>([] {
    // This has to be a copy: appending to the shared table itself would put the media keys into
    // the record file.
    auto all = memory_fields();
    all.push_back(json::omit_absent(json::field("image", &Memory::image)));
    all.push_back(json::omit_absent(json::field("thumb", &Memory::thumb)));
    all.push_back(json::omit_absent(json::field("clip", &Memory::clip)));
    all.push_back(json::omit_absent(json::field("clipBytes", &Memory::clip_bytes)));
    return all;
  }());
  return fields;
}

}  // namespace

json::ReadResult<Spot> read_node(const Node& n, Road road, std::type_identity<Spot>) {
  // The toolkit also reads a record from an array of its values; a record
  // file never holds one.
  if (n.type != Node::Type::Object)
    return std::unexpected(json::invalid_type(n, "struct Spot", road));
  return json::read_record(n, road, "struct Spot", Spot{}, spot_fields());
}

void write_node(json::Writer& w, const Spot& s) {
  json::write_record(w, s, spot_fields());
}

// Goes by the stored table, so a memory with media attached gives the same text as one without.
// The write_node for Memory writes the reply form and can't stand in for this.
std::string memory_file_text(const Memory& m) {
  json::Writer w(json::Writer::Style::Pretty);
  json::write_record(w, m, memory_fields());
  return w.take();
}

std::string ts_node(json::TsSink& ts, std::type_identity<Spot>) {
  return json::ts_record(ts, "Spot", spot_fields());
}

// Uses the same table as write_node for Memory, so the described type and the JSON sent keep the
// same keys.
std::string ts_node(json::TsSink& ts, std::type_identity<Memory>) {
  return json::ts_record(ts, "Memory", memory_reply_fields());
}

void write_node(json::Writer& w, const Memory& m) {
  json::write_record(w, m, memory_reply_fields());
}

Result<Memory> parse_memory_text(std::string_view text) {
  auto doc = json::parse_document(text);
  if (!doc) return fail(json::to_error(doc.error()));
  // read_record is called directly here, so the top level needs the same guard as a spot: an array
  // must not pass as a record.
  if (doc->type != Node::Type::Object)
    return fail(json::to_error(json::invalid_type(*doc, "struct Memory", Road::Text)));
  auto m = json::read_record(*doc, Road::Text, "struct Memory", Memory{}, memory_fields());
  if (!m) return fail(json::to_error(m.error()));
  return std::move(*m);
}

Result<Memory> parse_memory(const std::filesystem::path& path) {
  auto text = TRY(read_file(path));
  return parse_memory_text(text);
}

}  // namespace quarn
