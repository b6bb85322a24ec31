#pragma once
// The player's own skin library: PNG images in the app data folder's
// "skins" folder, listed newest first in its index.json (skin_index.hpp).

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "skins/skin_index.hpp"
#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct Folders;

// Every read-change-write of the index holds this, from the synchronous
// commands and from the asynchronous ones alike, so two additions at the
// same moment keep both.
struct SkinLibrary {
  std::mutex index;
};

// A library entry as the UI receives it.
// The models a skin is drawn with.
inline constexpr std::array<std::string_view, 2> kSkinModels{"classic", "slim"};

struct SkinView {
  std::string id;
  std::string name;
  std::string model;
  std::int64_t added_at = 0;
  std::string data_url;
};

// Compact JSON: id, name, model, addedAt, dataUrl.
void write_node(json::Writer& w, const SkinView& v);
std::string ts_node(json::TsSink& ts, std::type_identity<SkinView>);

// The views of `skins` in their order, leaving out every entry whose image
// can't be read or is larger than kMaxSkinBytes (not read then), and every
// entry whose id names no file. Blocks on the disk.
std::vector<SkinView> skin_views(const std::vector<SavedSkin>& skins,
                                 const std::filesystem::path& data_dir);

// Adds a skin at the front of the library: the PNG rules (check_skin_png),
// a fresh id, the name trimmed of Unicode white space and cut to 48
// characters ("Untitled skin" when blank), the model "slim" only for exactly
// "slim". The image is written first; when the index write then fails the
// image stays. Io when a write fails. Any thread; takes the library's lock.
Result<SkinView> add_saved_skin(const Folders& folders, SkinLibrary& library,
                                std::string_view bytes, std::string_view name,
                                std::string_view model);

// Renames (a blank name keeps the old one, a new one is kept whole) and sets
// the model of the first entry with this id. Msg "Skin not found" when no
// entry has it or it is not a skin id. Takes the library's lock.
Status update_saved_skin(const Folders& folders, SkinLibrary& library, std::string_view id,
                         std::string_view name, std::string_view model);

// Removes every entry with this id and rewrites the index, also when none
// was there; then, when one was removed, its image (a failure to remove it
// is ignored). Io when the index can't be written, and then no image goes.
// Takes the library's lock.
Status delete_saved_skin(const Folders& folders, SkinLibrary& library, std::string_view id);

}  // namespace quarn
