#include "memories/memories_folder.hpp"

#include <algorithm>
#include <unordered_map>

#include "platform/dir_listing.hpp"
#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "state/settings_store.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoSuchMemory = "That memory doesn't exist.";

fs::path memory_file(const fs::path& folder, std::string_view id, std::string_view suffix) {
  std::string name(id);
  name += suffix;
  return folder / name;
}

bool is_record_name(std::string_view name) {
  return name.size() > 5 && name.ends_with(".json") && name != "sightings.json";
}

// The media paths and every later write are built from the record's id: a
// record whose id is not its own file's name ("../settings" in x.json)
// would reach other files, so it counts as no memory.
bool names_its_own_file(const Memory& m, std::string_view record_name) {
  record_name.remove_suffix(std::string_view(".json").size());
  return m.id == record_name && check_memory_id(m.id);
}

Status remove_if_there(const fs::path& path) {
  // Nothing at the path is no error: remove_entry answers false.
  TRY(remove_entry(path));
  return ok();
}

// What the folder's listing already told of each name, so that a listing
// of thousands of memories looks at no media file twice.
using KnownFiles = std::unordered_map<std::string_view, const FileInfo*>;

std::optional<FileInfo> media_info(const fs::path& folder, const std::string& name,
                                   const KnownFiles* known) {
  if (known) {
    auto it = known->find(name);
    if (it == known->end()) return std::nullopt;
    // A link's own facts are those of the link; the file it names decides.
    if (it->second->kind != FileKind::Symlink) return *it->second;
  }
  auto info = file_info(folder / name);
  return info ? std::optional(*info) : std::nullopt;
}

Memory attach_media(const fs::path& folder, Memory m, const KnownFiles* known) {
  const std::string picture = m.id + ".jpg", thumbnail = m.id + ".thumb.jpg", clip = m.id + ".mp4";
  m.image = media_info(folder, picture, known) ? std::optional(path_text(folder / picture))
                                               : std::nullopt;
  m.thumb =
      media_info(folder, thumbnail, known) ? std::optional(path_text(folder / thumbnail)) : m.image;
  m.clip.reset();
  m.clip_bytes.reset();
  if (auto info = media_info(folder, clip, known); info && info->size != 0) {
    m.clip = path_text(folder / clip);
    m.clip_bytes = info->size;
  }
  return m;
}

}  // namespace

fs::path memories_dir(const Folders& folders) {
  return game_data_dir(folders) / "memories";
}

Status check_memory_id(std::string_view id) {
  const bool fits = !id.empty() && id.size() <= 40 && std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
  if (!fits) return fail(Error::msg(std::string(kNoSuchMemory)));
  return ok();
}

Status write_memory(const fs::path& folder, const Memory& m) {
  return write_atomic(memory_file(folder, m.id, ".json"), memory_file_text(m), Durability::Record);
}

Memory attach_memory_media(const fs::path& folder, Memory m) {
  return attach_media(folder, std::move(m), nullptr);
}

Result<Memory> find_memory(const fs::path& folder, std::string_view id) {
  TRY(check_memory_id(id));
  auto m = parse_memory(memory_file(folder, id, ".json"));
  if (!m || m->id != id) return fail(Error::msg(std::string(kNoSuchMemory)));
  return attach_memory_media(folder, std::move(*m));
}

std::vector<Memory> list_memory_records(const fs::path& folder) {
  auto listing = list_dir(folder, Links::Follow);
  if (!listing) return {};
  KnownFiles known;
  for (const DirEntry& entry : listing->entries) known.emplace(entry.name, &entry.info);
  std::vector<Memory> memories;
  for (const DirEntry& entry : listing->entries) {
    if (!is_record_name(entry.name)) continue;
    auto m = parse_memory(folder / entry.name);
    if (!m || !names_its_own_file(*m, entry.name)) continue;
    memories.push_back(attach_media(folder, std::move(*m), &known));
  }
  std::ranges::stable_sort(memories, [](const Memory& a, const Memory& b) { return a.at > b.at; });
  return memories;
}

Status delete_memory_files(const fs::path& folder, std::string_view id) {
  TRY(check_memory_id(id));
  for (std::string_view suffix : {".mp4", ".jpg", ".thumb.jpg", ".json"})
    TRY(remove_if_there(memory_file(folder, id, suffix)));
  return ok();
}

Status delete_memory_clip_file(const fs::path& folder, std::string_view id) {
  TRY(check_memory_id(id));
  return remove_if_there(memory_file(folder, id, ".mp4"));
}

}  // namespace quarn
