#include "instances/backup.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "archive/zip_write.hpp"
#include "instances/store.hpp"
#include "platform/archive_files.hpp"
#include "platform/dir_listing.hpp"
#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "platform/real_paths.hpp"
#include "state/core.hpp"
#include "state/settings_store.hpp"
#include "tasks/task.hpp"
#include "util/paths.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

std::string safe_file_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto b = static_cast<unsigned char>(name[i]);
    if (b < 0x20 || b == 0x7F ||
        std::string_view("\"*/:<>?\\|").find(static_cast<char>(b)) != std::string_view::npos) {
      out += '_';
    } else if (b == 0xC2 && i + 1 < name.size() &&
               static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
      out += '_';  // U+0080..U+009F
      ++i;
    } else {
      out += static_cast<char>(b);
    }
  }
  std::string_view trimmed = trim_unicode_ws(out);
  while (!trimmed.empty() && trimmed.back() == '.') trimmed.remove_suffix(1);
  return trimmed.empty() ? "untitled" : std::string(trimmed);
}

std::string backup_file_name(std::string_view instance_name, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  return fmt::format("{}_{}.zip", safe_file_name(instance_name), stamp);
}

namespace {

// The file `path` below `root`, reached without following a link: opened
// without blocking, so a FIFO put there since the walk cannot hang us, and
// through no link, so one put on the way since cannot lead out.
ContentOpener file_below(fs::path root, fs::path path) {
  return [root = std::move(root), path = std::move(path)]() -> Result<ContentReader> {
    auto opened = open_regular_below(root, path);
    if (!opened)
      return fail(
          Error::io(fmt::format("{}: {}", path_text(root / path), opened.error().detail())));
    return ContentReader([file = std::move(*opened)](char* data, std::size_t size) mutable {
      return file.read(data, size);
    });
  };
}

struct Walk {
  ZipWriter& zip;
  fs::path base;
  fs::path resolved_base;  // base with its links resolved: what a link may point into
  std::string prefix;
  std::optional<fs::path> leave_out;
  std::optional<FileInfo> backups;  // never archived: earlier backups and this one's temp file
};

// `links` says whether a link at `folder` itself is followed: the folders a
// walk starts from may be links of the player's, those it finds below are
// entered only as the folders they were listed as. Any entry that can't be
// looked at fails the backup rather than leave it out.
Status add_dir_to_zip(const Walk& walk, const fs::path& folder, Links links) {
  auto listing = TRY(list_dir_whole(folder, links));
  for (const DirEntry& item : listing.entries) {
    const fs::path path = folder / item.name;
    if (walk.leave_out && path == *walk.leave_out) continue;
    const std::string entry = walk.prefix + lossy_utf8(path.lexically_relative(walk.base).native());
    FileInfo st = item.info;
    if (st.is_directory()) {
      if (walk.backups && st.same_file(*walk.backups)) continue;
      TRY(walk.zip.add_streamed_folder(entry + "/"));
      TRY(add_dir_to_zip(walk, path, Links::NoFollow));
      continue;
    }
    if (entry.ends_with("session.lock")) continue;
    fs::path below = path.lexically_relative(walk.base);
    if (st.kind == FileKind::Symlink) {
      st = TRY(file_info(path));
      // A link is archived as the file it names only when that file is part
      // of what is archived anyway: one leading out (to a key, to another
      // player's files) would carry that file into the backup.
      auto target = canonical_path(path);
      if (!target || !path_starts_with(*target, walk.resolved_base)) continue;
      below = target->lexically_relative(walk.resolved_base);
    }
    // Only file contents are archived: a link to a folder is no file, and
    // FIFOs, sockets and devices could block the walk or never end.
    if (!st.is_regular()) continue;
    // Sizes are not given: the backup's entries are ZIP64 throughout.
    TRY(walk.zip.add_file(entry, file_below(walk.resolved_base, below)));
  }
  return ok();
}

}  // namespace

Result<std::string> backup_zip_worker(const Folders& folders, const std::string& id,
                                      const std::string& name,
                                      const std::optional<std::string>& game_dir) {
  const std::string file_name = backup_file_name(name, std::time(nullptr));
  const fs::path backups = game_data_dir(folders) / "backups";
  TRY(make_dirs(backups));
  const fs::path archive = backups / file_name;

  // libzip writes a temporary file beside the archive and renames it over
  // the archive when complete, so the final name never holds a partial one.
  auto zip = TRY(create_archive(archive));

  std::optional<FileInfo> backups_id;
  if (auto st = file_info(backups)) backups_id = *st;

  const fs::path instance = instance_dir(folders, id);
  std::optional<fs::path> custom;
  if (game_dir && !is_blank(*game_dir) && !path_starts_with(fs::path(*game_dir), instance))
    custom = fs::path(*game_dir);

  // Resolved before the walks are built: TRY returns from inside a statement
  // expression, and GCC leaves the members a braced initializer has built so
  // far undestroyed when that happens inside one.
  const fs::path instance_real = TRY(canonical_path(instance));
  Walk own{zip, instance, instance_real, "", std::nullopt, backups_id};
  if (custom) own.leave_out = instance / "minecraft";
  TRY(add_dir_to_zip(own, instance, Links::Follow));
  if (custom) {
    TRY(zip.add_folder("minecraft/"));
    const fs::path custom_real = TRY(canonical_path(*custom));
    Walk theirs{zip, *custom, custom_real, "minecraft/", std::nullopt, backups_id};
    TRY(add_dir_to_zip(theirs, *custom, Links::Follow));
  }
  TRY(zip.finish());
  return path_text(archive);
}

Result<std::string> backup_instance(const Core& core, const std::string& id) {
  auto record = TRY(load_instance(core, id));
  TaskHandle task =
      start_task(core.task_registry, "backup", fmt::format("Backing up {}", record.name), id);
  TaskGuard guard(task);
  set_task_stage(task, "Compressing files", false);
  auto path = core.app_handle.runtime->run_blocking(
      [&core, id = record.id, name = record.name, game_dir = record.game_dir] {
        return backup_zip_worker(core, id, name, game_dir);
      });
  return end_task(task, path ? std::move(*path) : Result<std::string>(fail(path.error())));
}

}  // namespace quarn
