#include "importer/import_copy.hpp"

#include <fmt/format.h>

#include <thread>

#include "platform/copy_dir.hpp"
#include "platform/dir_listing.hpp"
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

Status collect_below(const fs::path& current, bool top, const CopyFilter& filter,
                     const ImportLister& list, WalkedFolders& listed,
                     std::vector<ImportFile>& files) {
  // Below the top a folder is entered only as itself: one that a link
  // replaced since its parent was listed is refused, not followed.
  auto listing = TRY(list(current, top ? Links::Follow : Links::NoFollow));
  if (!listed.first_visit(listing.self)) return ok();
  for (const DirEntry& entry : listing.entries) {
    if (top && !import_admits(filter, lossy_utf8(entry.name))) continue;
    const fs::path path = current / entry.name;
    if (entry.info.is_directory()) {
      TRY(collect_below(path, false, filter, list, listed, files));
    } else if (entry.info.is_regular() && entry.name != "session.lock") {
      files.push_back({path, entry.info.size});
    }
  }
  return ok();
}

// The path below `root` as the player reads it, or nothing when it isn't
// below.
std::optional<fs::path> relative_to(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (const auto& part : root) {
    if (part.empty()) continue;
    if (p == path.end() || *p != part) return std::nullopt;
    ++p;
  }
  fs::path rest;
  for (; p != path.end(); ++p) rest /= *p;
  return rest;
}

}  // namespace

bool import_admits(const CopyFilter& filter, std::string_view name) {
  for (std::string_view never : kNeverCopied)
    if (ascii_iequals(name, never)) return false;
  bool named = false;
  for (const std::string& n : filter.names) named = named || ascii_iequals(name, n);
  return filter.only ? named : !named;
}

Status collect_import_files(const fs::path& root, const fs::path& current, const CopyFilter& filter,
                            std::vector<ImportFile>& files) {
  return collect_import_files_with(root, current, filter, files, list_dir);
}

Status collect_import_files_with(const fs::path& root, const fs::path& current,
                                 const CopyFilter& filter, std::vector<ImportFile>& files,
                                 const ImportLister& list) {
  WalkedFolders listed;
  return collect_below(current, same_components(root, current), filter, list, listed, files);
}

Status import_copy_worker(const fs::path& source, const fs::path& target, const CopyFilter& filter,
                          const TaskHandle& task, const ImportCopyHooks& hooks) {
  set_task_stage(task, "Scanning files", false);
  std::vector<ImportFile> files;
  TRY(collect_import_files(source, source, filter, files));
  std::uint64_t bytes = 0;
  for (const ImportFile& f : files) bytes += f.size;
  set_task_stage(task, "Copying mods, settings and worlds", true);
  set_task_totals(task, files.size(), bytes);

  TRY(make_dirs(target));
  for (const ImportFile& file : files) {
    if (hooks.pause_per_file.count() > 0) std::this_thread::sleep_for(hooks.pause_per_file);
    if (hooks.before_file) hooks.before_file(file.path);
    if (is_task_cancelled(task)) return fail(Error::cancelled());
    auto relative = relative_to(file.path, source);
    if (!relative) return fail(Error::msg("prefix not found"));
    const fs::path destination = target / *relative;
    TRY(make_dirs(destination.parent_path()));
    // Every name below the source is opened without following a link, so a
    // file or folder swapped for a link since the listing is refused, never
    // read through.
    auto in = open_regular_below(source, *relative);
    Status copied = in ? copy_open_file(*in, destination) : Status(fail(std::move(in.error())));
    if (!copied)
      return fail(Error::msg(
          fmt::format("Couldn't copy {}: {}", path_text(*relative), copied.error().detail())));
    add_task_bytes(task, file.size);
    count_task_file(task);
  }
  return ok();
}

}  // namespace quarn
