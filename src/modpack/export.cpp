/*
 * Packs an instance into an mrpack archive: an index of files to download, plus the other chosen
 * files under "overrides/". `export_modpack` scans the content folders, loads the content index
 * and runs `export_mrpack_worker` as a task. The worker builds the mrpack index first, because
 * `export_index` also fills `listed`, the set of names that the folder walk then leaves out. File
 * contents reach the archive through openers, which open a file only when called.
 */
#include "modpack/export.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "archive/zip_write.hpp"
#include "content/scan.hpp"
#include "instances/store.hpp"
#include "modpack/format.hpp"
#include "platform/archive_files.hpp"
#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "state/core.hpp"
#include "tasks/task.hpp"
#include "util/paths.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

// One table serves both the reader and the TypeScript description, so the two can't name different
// fields.
const std::vector<json::Field<ExportOptions>>& option_fields() {
  static const std::vector<json::Field<ExportOptions>> fields{
      json::field("name", &ExportOptions::name, true),
      json::field("version", &ExportOptions::version, true),
      json::field("summary", &ExportOptions::summary),
      json::field("include", &ExportOptions::include, true),
      json::field("outPath", &ExportOptions::out_path, true),
  };
  return fields;
}

constexpr std::string_view kOverrides = "overrides/";

// An include text names one entry of the game folder itself: "" and "."
// would name the folder, and a separator or ".." anything anywhere.
bool is_exportable_name(std::string_view name) {
  return !name.empty() && name != "." && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos;
}

// The reader owns the handle, so the file stays open as long as the reader lives. The path is kept
// only to name the file in a read error.
ContentReader reader_of(FileHandle file, fs::path path) {
  return [file = std::move(file), path = std::move(path)](
             char* data, std::size_t size) mutable -> Result<std::size_t> {
    auto n = file.read(data, size);
    if (!n) return fail(Error::io(fmt::format("{}: {}", path_text(path), n.error().detail())));
    return *n;
  };
}

Error open_failure(const fs::path& path, const Error& e) {
  return Error::io(fmt::format("{}: {}", path_text(path), e.detail()));
}

// The file at `path`, a link on it followed: the player's own choice.
ContentOpener file_at(fs::path path) {
  return [path = std::move(path)]() -> Result<ContentReader> {
    auto opened = open_regular(path);
    if (!opened) return fail(open_failure(path, opened.error()));
    // `path` is copied, not moved, so the opener can be called again and then starts with a newly
    // opened file.
    return reader_of(std::move(*opened), path);
  };
}

// The file `relative` below `root`, reached through no link below `root`:
// a name the walk saw as a plain file cannot since have become a way out.
ContentOpener file_below(fs::path root, fs::path relative) {
  return [root = std::move(root), relative = std::move(relative)]() -> Result<ContentReader> {
    auto opened = open_regular_below(root, relative);
    if (!opened) return fail(open_failure(root / relative, opened.error()));
    return reader_of(std::move(*opened), root / relative);
  };
}

// Carries what stays the same through the recursion. It holds references, so the archive and
// `listed` must outlive it.
struct ExportWalk {
  ZipWriter& zip;
  const std::set<std::string>& listed;
  std::optional<FileInfo> out_file;  // an earlier archive at the output path

  // Compares the files themselves rather than their paths, so another spelling of the output path
  // is still recognized. False when nothing was there.
  bool is_out_file(const FileInfo& info) const { return out_file && info.same_file(*out_file); }
};

// `relative` below the included folder `root`; names are relative to the
// game folder, "/" separated.
Status add_dir_to_export(const ExportWalk& walk, const fs::path& root, const std::string& include,
                         const fs::path& relative) {
  auto entries = TRY(list_dir_below(root, relative));
  for (const DirEntry& e : entries) {
    // `root` stays fixed while `relative` grows. With `include` "config", `relative` "a" and an
    // entry "b.txt", the name is "config/a/b.txt" and the archive gets "overrides/config/a/b.txt".
    const fs::path below = relative / e.name;
    std::string name = lossy_utf8((fs::path(include) / below).native());
    // Must come before the lookup below, as the keys in `listed` are "/" separated.
    std::replace(name.begin(), name.end(), '\\', '/');
    // Listed files are downloaded by whoever installs the pack, so packing them too would store
    // them twice. The ".disabled" test comes before the kind is known, so it leaves out folders of
    // that name as well.
    if (walk.listed.contains(name) || name.ends_with(".disabled")) continue;
    switch (e.info.kind) {
      case FileKind::Directory:
        TRY(add_dir_to_export(walk, root, include, below));
        break;
      case FileKind::Regular:
        if (walk.is_out_file(e.info)) break;
        TRY(walk.zip.add_file(std::string(kOverrides) + name, file_below(root, below),
                              e.info.size));
        break;
      case FileKind::Symlink: {
        // A link to a file packs the file; a link to a folder is not walked,
        // as one pointing above itself would never end.
        const fs::path path = root / below;
        auto target = file_info(path);
        // A dangling link is skipped like a link to a folder; neither fails the export.
        if (!target || !target->is_regular() || walk.is_out_file(*target)) break;
        TRY(walk.zip.add_file(std::string(kOverrides) + name, file_at(path), target->size));
        break;
      }
      case FileKind::Other:  // FIFOs, sockets and devices could block or never end
        break;
    }
  }
  return ok();
}

// Gives the dependency names of the mrpack format, where Fabric and Quilt carry a "-loader"
// ending. Another loader name gives nullopt, and no loader dependency is written.
std::optional<std::string> loader_key(std::string_view loader) {
  if (loader == "fabric") return "fabric-loader";
  if (loader == "quilt") return "quilt-loader";
  if (loader == "forge") return "forge";
  if (loader == "neoforge") return "neoforge";
  return std::nullopt;
}

// An empty text counts as missing, so it never reaches the mrpack index as a URL, hash or version.
bool present(const std::optional<std::string>& s) {
  return s && !s->empty();
}

// Builds the index and adds to `listed` each path it names. A content entry that fails one of the
// tests is no error: it stays out of both, and the walk decides whether to pack the file itself.
MrpackIndex export_index(const Endpoints& endpoints, const Instance& instance,
                         const ExportOptions& options, const ContentIndex& content,
                         const fs::path& game_dir, const std::set<std::string>& included,
                         std::set<std::string>& listed) {
  MrpackIndex index;
  index.format_version = 1;
  index.game = "minecraft";
  index.version_id = options.version;
  index.name = options.name;
  if (present(options.summary)) index.summary = options.summary;
  for (const auto& [key, entry] : content) {
    // Matched by the first segment alone, so folders not included cost no
    // file access.
    if (!included.contains(key.substr(0, key.find('/')))) continue;
    // An index entry needs a download address and both hashes.
    if (!present(entry.url) || !present(entry.sha1) || !present(entry.sha512)) continue;
    if (!is_allowed_download_url(endpoints, *entry.url)) continue;
    // The content index may name a file that is gone by now; listing it would bring it back on
    // install.
    auto st = file_info(game_dir / key);
    if (!st || !st->is_regular()) continue;
    MrpackFile file;
    file.path = key;
    file.hashes = {{"sha1", *entry.sha1}, {"sha512", *entry.sha512}};
    file.downloads = {*entry.url};
    file.file_size = entry.size;
    index.files.push_back(std::move(file));
    listed.insert(key);
  }
  // The game version is always written; the loader is added only when both its name and its
  // version are known.
  index.dependencies["minecraft"] = instance.game_version;
  if (auto key = loader_key(instance.loader); key && present(instance.loader_version))
    index.dependencies[*key] = *instance.loader_version;
  return index;
}

}  // namespace

std::string ts_node(json::TsSink& ts, std::type_identity<ExportOptions>) {
  return json::ts_read_record(ts, "ExportOptions", option_fields());
}

json::ReadResult<ExportOptions> read_node(const json::Node& n, json::Road road,
                                          std::type_identity<ExportOptions>) {
  return json::read_record(n, road, "struct ExportOptions", ExportOptions{}, option_fields());
}

Result<std::string> export_mrpack_worker(const Core& core, const Instance& instance,
                                         const ExportOptions& options,
                                         const ContentIndex& content) {
  const fs::path game_dir = resolve_game_dir(core, instance);
  // Keeps the caller's order and drops repeats, so no entry is packed twice. Names that fail the
  // check are left out silently; the set below holds the same names for quick lookup.
  std::vector<std::string> includes;
  for (const std::string& name : options.include)
    if (is_exportable_name(name) &&
        std::find(includes.begin(), includes.end(), name) == includes.end())
      includes.push_back(name);
  const std::set<std::string> included(includes.begin(), includes.end());
  std::set<std::string> listed;
  const MrpackIndex index =
      export_index(core.endpoints, instance, options, content, game_dir, included, listed);

  const fs::path out(options.out_path);
  // A bare file name such as "pack.mrpack" has no parent folder to create.
  if (out.has_parent_path()) {
    TRY(make_dirs(out.parent_path()));
  }
  auto zip = TRY(create_archive(out));
  TRY(zip.add_text("modrinth.index.json", mrpack_index_text(index)));

  // An earlier archive at the output path, inside an included folder, is
  // not packed into the new one.
  std::optional<FileInfo> out_file;
  if (auto st = file_info(out)) out_file = *st;
  const ExportWalk walk{zip, listed, out_file};
  for (const std::string& name : includes) {
    const fs::path path = game_dir / name;
    auto st = file_info(path);
    // An included name that no longer exists is skipped, not an error.
    if (!st) continue;
    if (st->is_directory()) {
      // The empty relative path starts the walk at the included folder itself.
      TRY(add_dir_to_export(walk, path, name, {}));
    } else if (st->is_regular() && !walk.is_out_file(*st)) {
      TRY(zip.add_file(std::string(kOverrides) + name, file_at(path), st->size));
    }
  }
  // Reached only when every entry went in, as an error above returns first.
  TRY(zip.finish());
  return options.out_path;
}

Result<std::string> export_modpack(const Core& core, ContentLocks& locks, const std::string& id,
                                   const ExportOptions& options) {
  auto instance = TRY(load_instance(core, id));
  // A failed scan ends the export before a task is started. The index is loaded after the scans,
  // so what they may change in it is seen.
  for (std::string_view folder : {"mods", "resourcepacks", "shaderpacks"})
    TRY(scan_content(core, locks, instance, folder));
  ContentIndex content = load_content_index(core, instance.id);

  TaskHandle task =
      start_task(core.task_registry, "export", fmt::format("Exporting {}", options.name), id);
  TaskGuard guard(task);
  set_task_stage(task, "Packing files", false);
  // The lambda borrows `instance` and `content` from this frame, so the call must wait for the
  // worker, as it does here.
  auto packed = core.app_handle.runtime->run_blocking([&core, &instance, &options, &content] {
    return export_mrpack_worker(core, instance, options, content);
  });
  // Two failures can arrive: `packed` itself is an error when the run failed, and otherwise holds
  // the worker's own result. Both are flattened into one and passed through `end_task`, so the
  // task is ended either way.
  return end_task(task, packed ? std::move(*packed) : Result<std::string>(fail(packed.error())));
}

}  // namespace quarn
