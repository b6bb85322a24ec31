#include "content/trash.hpp"

#include <fmt/format.h>

#include "content/content_index.hpp"
#include "content/content_key.hpp"
#include "content/content_lock.hpp"
#include "instances/store.hpp"
#include "platform/file_moves.hpp"
#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "platform/keep_aside.hpp"
#include "util/clock.hpp"
#include "util/paths.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

const std::vector<json::Field<TrashItem>>& item_fields() {
  static const std::vector<json::Field<TrashItem>> fields{
      json::field("trashName", &TrashItem::trash_name, true),
      json::field("key", &TrashItem::key, true),
      json::field("title", &TrashItem::title, true),
      json::field("removedAt", &TrashItem::removed_at, true),
      json::field("entry", &TrashItem::entry),
      json::field("wasEnabled", &TrashItem::was_enabled, true),
  };
  return fields;
}

Result<std::vector<TrashItem>> parse_trash(std::string_view text) {
  auto doc = json::parse_document(text, kListValueBudget);
  if (!doc) return fail(json::to_error(doc.error()));
  auto list = json::read_as<std::vector<TrashItem>>(*doc, json::Road::Text);
  if (!list) return fail(json::to_error(list.error()));
  return std::move(*list);
}

std::string trash_text(const std::vector<TrashItem>& list) {
  json::Writer w(json::Writer::Style::Pretty);
  w.begin_array();
  for (const TrashItem& item : list) write_node(w, item);
  w.end_array();
  return w.take();
}

}  // namespace

json::ReadResult<TrashItem> read_node(const json::Node& n, json::Road road,
                                      std::type_identity<TrashItem>) {
  return json::read_record(n, road, "struct TrashItem", TrashItem{}, item_fields());
}

void write_node(json::Writer& w, const TrashItem& item) {
  json::write_record(w, item, item_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<TrashItem>) {
  return json::ts_record(ts, "TrashItem", item_fields());
}

fs::path trash_dir(const Folders& folders, std::string_view id) {
  return instance_dir(folders, id) / ".trash";
}

fs::path trash_file(const Folders& folders, std::string_view id) {
  return trash_dir(folders, id) / "trash.json";
}

std::vector<TrashItem> read_trash(const Folders& folders, std::string_view id) {
  auto text = read_file(trash_file(folders, id));
  if (!text) return {};
  auto list = parse_trash(*text);
  if (!list) return {};
  // A removal killed between its row and its move leaves a row whose file
  // never left its folder: listed, it could only be refused on restore.
  // Names that aren't one file name stay, for restore to refuse as such.
  const fs::path folder = trash_dir(folders, id);
  std::erase_if(*list, [&](const TrashItem& item) {
    return is_one_file_name(item.trash_name) &&
           !file_info(folder / item.trash_name, Links::NoFollow);
  });
  return std::move(*list);
}

Status write_trash(const Folders& folders, std::string_view id,
                   const std::vector<TrashItem>& list) {
  const fs::path file = trash_file(folders, id);
  // The list names the files in the trash; a damaged one stays readable by
  // hand instead of being replaced by a list of one.
  TRY(keep_unreadable_aside(file,
                            [](std::string_view text) { return parse_trash(text).has_value(); }));
  return write_atomic(file, trash_text(list), Durability::Record);
}

Status move_to_trash(const Folders& folders, ContentLocks& locks, const Instance& instance,
                     std::string_view key) {
  auto held = hold_content_lock(locks, instance.id);
  return move_to_trash(folders, instance, key, held);
}

Status move_to_trash(const Folders& folders, const Instance& instance, std::string_view key,
                     const KeyedLocks::Hold&) {
  const fs::path game = resolve_game_dir(folders, instance);
  auto found = TRY(resolve_content_key(game, key));
  const std::string file(key.substr(key.find('/') + 1));

  const fs::path folder = trash_dir(folders, instance.id);
  TRY(make_dirs(folder));

  ContentIndex index = load_content_index(folders, instance.id);
  std::optional<ContentEntry> entry;
  if (auto at = index.find(std::string(key)); at != index.end()) entry = at->second;

  // The row is written before the file moves: a run killed in between leaves
  // a row whose file is still in its folder (read_trash leaves it out, and
  // the next write drops it), never a trashed file that no row names and
  // nothing could bring back.
  const std::vector<TrashItem> list = read_trash(folders, instance.id);
  for (std::int64_t ms = unix_time_ms();; ++ms) {
    const std::string trash_name = fmt::format("{}_{}", ms, file);
    // Each taken name is a file already in the folder, so the search ends.
    if (file_info(folder / trash_name, Links::NoFollow)) continue;
    std::vector<TrashItem> listed = list;
    TrashItem item;
    item.trash_name = trash_name;
    item.key = std::string(key);
    item.title = entry ? entry->title : file;
    item.removed_at = unix_time_ms();
    item.entry = entry;
    item.was_enabled = found.enabled;
    listed.insert(listed.begin(), std::move(item));
    TRY(write_trash(folders, instance.id, listed));
    auto moved = move_no_replace(found.path, folder / trash_name);
    if (!moved) {
      (void)write_trash(folders, instance.id, list);
      return fail(moved.error());
    }
    // Taken since it was looked at: the next name's row replaces this one.
    if (*moved == MoveOutcome::Moved) break;
  }

  if (entry) index.erase(std::string(key));
  return save_content_index(folders, instance.id, index);
}

}  // namespace quarn
