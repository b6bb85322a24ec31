#include "importer/import_copy.hpp"

#include <fmt/format.h>

#include <thread>

#include "platform/copy_dir.hpp"
#include "platform/dir_listing.hpp"
#include "platform/disk_space.hpp"
#include "platform/folders.hpp"
#include "util/paths.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNeverCopied[] = {
    "logs",
    "natives",
    "crash-reports",
    "launcher_log.txt",
    "launcher_cef_log.txt",
    "launcher_profiles.json",
    "launcher_accounts.json",
    "launcher_settings.json",
    "launcher_ui_state.json",
    "launcher_msa_credentials.bin",
    "launcher_accounts_microsoft_store.json",
    "launcher_msa_credentials_microsoft_store.bin",
};

Status collect_below(const fs::path& relative, const CopyFilter& filter, const ImportLister& list,
                     WalkedFolders& listed, std::vector<ImportFile>& files) {
  // Every folder is reached from the source's own descriptor without
  // following a link: one that a link replaced since its parent was listed
  // is refused, not followed.
  auto listing = TRY(list(relative));
  if (!listed.first_visit(listing.self)) return ok();
  const bool top = relative.empty();
  for (const DirEntry& entry : listing.entries) {
    if (top && !import_admits(filter, lossy_utf8(entry.name))) continue;
    const fs::path path = relative / entry.name;
    if (entry.info.is_directory()) {
      TRY(collect_below(path, filter, list, listed, files));
    } else if (entry.info.is_regular() && entry.name != "session.lock") {
      files.push_back({path, entry.info.size});
    }
  }
  return ok();
}

}  // namespace

bool import_admits(const CopyFilter& filter, std::string_view name) {
  for (std::string_view never : kNeverCopied)
    if (ascii_iequals(name, never)) return false;
  bool named = false;
  for (const std::string& n : filter.names) named = named || ascii_iequals(name, n);
  return filter.only ? named : !named;
}

Status collect_import_files(const FileHandle& root, const CopyFilter& filter,
                            std::vector<ImportFile>& files) {
  return collect_import_files_with(
      filter, files, [&root](const fs::path& relative) { return list_dir_below(root, relative); });
}

Status collect_import_files_with(const CopyFilter& filter, std::vector<ImportFile>& files,
                                 const ImportLister& list) {
  WalkedFolders listed;
  return collect_below({}, filter, list, listed, files);
}

Status check_import_fits(std::uint64_t bytes, std::uint64_t free_bytes) {
  return check_disk_room(bytes, free_bytes, "This instance's files");
}

Status import_copy_worker(const fs::path& source, const fs::path& target, const CopyFilter& filter,
                          const TaskHandle& task, const ImportCopyHooks& hooks) {
  set_task_stage(task, "Scanning files", false);
  // Opened once: every name below is reached from here, so the source's path
  // pointed elsewhere after the listing changes nothing of what is copied.
  auto root = TRY(open_folder(source));
  std::vector<ImportFile> files;
  TRY(collect_import_files(root, filter, files));
  std::uint64_t bytes = 0;
  for (const ImportFile& f : files)
    bytes = f.size > UINT64_MAX - bytes ? UINT64_MAX : bytes + f.size;
  TRY(check_import_fits(bytes, TRY(free_disk_bytes(target))));
  set_task_stage(task, "Copying mods, settings and worlds", true);
  set_task_totals(task, files.size(), bytes);

  TRY(make_dirs(target));
  for (const ImportFile& file : files) {
    if (hooks.pause_per_file.count() > 0) std::this_thread::sleep_for(hooks.pause_per_file);
    if (hooks.before_file) hooks.before_file(source / file.path);
    if (is_task_cancelled(task)) return fail(Error::cancelled());
    const fs::path destination = target / file.path;
    TRY(make_dirs(destination.parent_path()));
    // No more than was listed: the room was reckoned from these sizes.
    auto in = open_regular_below(root, file.path);
    Status copied = in ? copy_open_file_within(*in, destination, file.size)
                       : Status(fail(std::move(in.error())));
    if (!copied)
      return fail(Error::msg(
          fmt::format("Couldn't copy {}: {}", path_text(file.path), copied.error().detail())));
    add_task_bytes(task, file.size);
    count_task_file(task);
  }
  return ok();
}

}  // namespace quarn
