/*
 * Keeps saved skins as one index plus an image file for each, and turns them into views for
 * display. Every change takes the library's lock, loads the whole index, edits it and writes it
 * back. Adding writes the image before its entry, and deleting removes the entry before its image,
 * so a failure halfway leaves a spare image rather than an entry without one.
 */
#include "skins/library.hpp"

#include <algorithm>

#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "platform/random.hpp"
#include "skins/skin_png.hpp"
#include "state/folders.hpp"
#include "util/clock.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxNewNameChars = 48;

// The match is exact: "Slim" is stored as "classic".
std::string stored_model(std::string_view model) {
  return model == "slim" ? "slim" : "classic";
}

const std::vector<json::Field<SkinView>>& skin_view_fields() {
  static const std::vector<json::Field<SkinView>> fields{
      json::field("id", &SkinView::id),
      json::field("name", &SkinView::name),
      json::typed(json::field("model", &SkinView::model), json::ts_literals_of(kSkinModels)),
      json::field("addedAt", &SkinView::added_at),
      json::field("dataUrl", &SkinView::data_url),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const SkinView& v) {
  json::write_record(w, v, skin_view_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<SkinView>) {
  return json::ts_record(ts, "SkinView", skin_view_fields());
}

// Takes no lock and works on the list it is given, so an image deleted in the meantime just drops
// out of the result.
std::vector<SkinView> skin_views(const std::vector<SavedSkin>& skins, const fs::path& data_dir) {
  std::vector<SkinView> views;
  for (const SavedSkin& s : skins) {
    const auto image = skin_image_file(data_dir, s.id);
    if (!image) continue;
    // No skin may be added larger than the cap: a file over it was put there
    // by another hand, and is left out unread.
    auto bytes = read_file(*image, kMaxSkinBytes);
    if (!bytes) continue;
    views.push_back({s.id, s.name, s.model, s.added_at, png_data_url(*bytes)});
  }
  return views;
}

Result<SkinView> add_saved_skin(const Folders& folders, SkinLibrary& library,
                                std::string_view bytes, std::string_view name,
                                std::string_view model) {
  TRY(check_skin_png(bytes));
  const std::string trimmed(trim_unicode_ws(name));
  SavedSkin skin{uuid_v4_simple(),
                 trimmed.empty() ? "Untitled skin" : truncate_chars(trimmed, kMaxNewNameChars),
                 stored_model(model), unix_time_ms()};
  // Dereferenced unchecked: this relies on a fresh id being one that skin_image_file accepts.
  const fs::path image = *skin_image_file(folders.data_dir, skin.id);
  // Done before the lock is taken, so a slow write holds up no other change; no index entry names
  // the new id yet.
  TRY(write_atomic(image, bytes, Durability::Record));
  {
    std::lock_guard lock(library.index);
    auto skins = load_skin_index(folders.data_dir);
    // Inserted as a copy, because the view returned below still needs the values. The front place
    // keeps the newest first.
    skins.insert(skins.begin(), skin);
    TRY(save_skin_index(folders.data_dir, skins));
  }
  return SkinView{std::move(skin.id), std::move(skin.name), std::move(skin.model), skin.added_at,
                  png_data_url(bytes)};
}

Status update_saved_skin(const Folders& folders, SkinLibrary& library, std::string_view id,
                         std::string_view name, std::string_view model) {
  std::lock_guard lock(library.index);
  auto skins = load_skin_index(folders.data_dir);
  auto it = std::ranges::find(skins, id, &SavedSkin::id);
  // The id is tested as well as found, since the index may hold an entry whose id is no skin id.
  if (it == skins.end() || !is_skin_id(it->id)) return fail(Error::msg("Skin not found"));
  const std::string_view trimmed = trim_unicode_ws(name);
  if (!trimmed.empty()) it->name = std::string(trimmed);
  it->model = stored_model(model);
  return save_skin_index(folders.data_dir, skins);
}

Status delete_saved_skin(const Folders& folders, SkinLibrary& library, std::string_view id) {
  std::lock_guard lock(library.index);
  auto skins = load_skin_index(folders.data_dir);
  const bool removed = std::erase_if(skins, [&](const SavedSkin& s) { return s.id == id; }) > 0;
  TRY(save_skin_index(folders.data_dir, skins));
  // An id that was not in the index never leads to a file being removed.
  if (removed)
    if (const auto image = skin_image_file(folders.data_dir, id)) {
      (void)remove_entry(*image);
    }
  return ok();
}

}  // namespace quarn
