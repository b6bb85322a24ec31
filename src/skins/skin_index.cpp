#include "skins/skin_index.hpp"

#include "platform/fs.hpp"
#include "platform/keep_aside.hpp"
#include "util/json.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

using json::Field;
using json::Node;
using json::Road;

const std::vector<Field<SavedSkin>>& saved_skin_fields() {
  static const std::vector<Field<SavedSkin>> fields{
      json::field("id", &SavedSkin::id, true),
      json::field("name", &SavedSkin::name, true),
      json::field("model", &SavedSkin::model, true),
      json::field("addedAt", &SavedSkin::added_at, true),
  };
  return fields;
}

}  // namespace

// Found by the toolkit for the elements of the index.
json::ReadResult<SavedSkin> read_node(const Node& n, Road road, std::type_identity<SavedSkin>) {
  return json::read_record(n, road, "struct SavedSkin", SavedSkin{}, saved_skin_fields());
}

void write_node(json::Writer& w, const SavedSkin& s) {
  json::write_record(w, s, saved_skin_fields());
}

fs::path skins_dir(const fs::path& data_dir) {
  return data_dir / "skins";
}

fs::path skin_index_file(const fs::path& data_dir) {
  return skins_dir(data_dir) / "index.json";
}

bool is_skin_id(std::string_view id) {
  if (id.size() != 32) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::optional<fs::path> skin_image_file(const fs::path& data_dir, std::string_view id) {
  if (!is_skin_id(id)) return std::nullopt;
  return skins_dir(data_dir) / (std::string(id) + ".png");
}

Result<std::vector<SavedSkin>> parse_skin_index(std::string_view text) {
  auto doc = json::parse_document(text);
  if (!doc) return fail(json::to_error(doc.error()));
  auto skins = json::read_as<std::vector<SavedSkin>>(*doc, Road::Text);
  if (!skins) return fail(json::to_error(skins.error()));
  return std::move(*skins);
}

std::string skin_index_text(const std::vector<SavedSkin>& skins) {
  json::Writer w(json::Writer::Style::Pretty);
  json::write_as(w, skins);
  return w.take();
}

std::vector<SavedSkin> load_skin_index(const fs::path& data_dir) {
  auto text = read_file(skin_index_file(data_dir));
  if (!text) return {};
  auto skins = parse_skin_index(*text);
  return skins ? std::move(*skins) : std::vector<SavedSkin>{};
}

Status save_skin_index(const fs::path& data_dir, const std::vector<SavedSkin>& skins) {
  const fs::path file = skin_index_file(data_dir);
  TRY(keep_unreadable_aside(
      file, [](std::string_view text) { return parse_skin_index(text).has_value(); }));
  return write_atomic(file, skin_index_text(skins), Durability::Record);
}

}  // namespace quarn
