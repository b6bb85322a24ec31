#include "instances/backup.hpp"

#include <fmt/format.h>
#include <zip.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "instances/store.hpp"
#include "platform/fs.hpp"
#include "state/app_state.hpp"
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

constexpr zip_uint16_t kDosTime = 0x0000;  // 00:00:00
constexpr zip_uint16_t kDosDate = 0x0021;  // 1980-01-01
constexpr zip_uint32_t kFileMode = 0100644;
constexpr zip_uint32_t kFolderMode = 040755;

// The first file failure met while libzip pulled data from our sources; it
// is the backup's error rather than libzip's own summary of it.
struct ReadFailure {
  std::optional<Error> first;
};

// A file's bytes, streamed while the archive is written. It reports no size,
// which makes libzip give the entry the ZIP64 form from its local header on.
// An empty path gives an empty entry (the folder entries). The file is
// `path` below `root`, reached without following a link.
struct StreamSource {
  fs::path root;
  fs::path path;
  std::shared_ptr<ReadFailure> failure;
  FileHandle file;
  zip_error_t error{};

  zip_int64_t fail_with(Error e, int zip_code, int sys) {
    if (!failure->first) failure->first = std::move(e);
    zip_error_set(&error, zip_code, sys);
    return -1;
  }

  zip_int64_t run(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_OPEN: {
        if (path.empty()) return 0;
        // Without blocking, so a FIFO put there since the walk cannot hang us,
        // and through no link, so one put on the way since cannot lead out.
        auto opened = open_regular_below(root, path);
        if (!opened)
          return fail_with(
              Error::io(fmt::format("{}: {}", path_text(root / path), opened.error().detail())),
              ZIP_ER_OPEN, EIO);
        file = std::move(*opened);
        return 0;
      }
      case ZIP_SOURCE_READ: {
        if (!file.is_open()) return 0;
        auto n = file.read(static_cast<char*>(data), len);
        if (!n) return fail_with(std::move(n.error()), ZIP_ER_READ, EIO);
        return static_cast<zip_int64_t>(*n);
      }
      case ZIP_SOURCE_CLOSE:
        file = FileHandle();
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error, data, len);
      case ZIP_SOURCE_FREE:
        file = FileHandle();
        zip_error_fini(&error);
        delete this;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
      default:
        zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  static zip_int64_t callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    return static_cast<StreamSource*>(self)->run(data, len, cmd);
  }
};

class ArchiveWriter {
 public:
  explicit ArchiveWriter(zip_t* za) : za_(za), failure_(std::make_shared<ReadFailure>()) {}
  ~ArchiveWriter() {
    if (za_) zip_discard(za_);
  }
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // A file (Deflate 6), `path` below `root`, or, with an empty path, a stored
  // folder entry; both in the ZIP64 form.
  Status add_streamed(const std::string& entry, const fs::path& root, const fs::path& path,
                      bool folder) {
    auto* src_state = new StreamSource{root, path, failure_, FileHandle(), {}};
    zip_error_init(&src_state->error);
    zip_source_t* src = zip_source_function(za_, &StreamSource::callback, src_state);
    if (!src) {
      zip_error_fini(&src_state->error);
      delete src_state;
      return fail(zip_failure());
    }
    zip_int64_t idx = zip_file_add(za_, entry.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
      zip_source_free(src);
      return fail(zip_failure());
    }
    auto i = static_cast<zip_uint64_t>(idx);
    if (zip_set_file_compression(za_, i, folder ? ZIP_CM_STORE : ZIP_CM_DEFLATE, folder ? 0 : 6) !=
        0)
      return fail(zip_failure());
    return set_attributes(i, folder ? kFolderMode : kFileMode);
  }

  // A folder entry in the ordinary form.
  Status add_plain_folder(const std::string& entry) {
    zip_int64_t idx = zip_dir_add(za_, entry.c_str(), ZIP_FL_ENC_UTF_8);
    if (idx < 0) return fail(zip_failure());
    return set_attributes(static_cast<zip_uint64_t>(idx), kFolderMode);
  }

  Status finish() {
    if (zip_close(za_) == 0) {
      za_ = nullptr;
      return ok();
    }
    if (failure_->first) return fail(*failure_->first);
    return fail(zip_failure());
  }

 private:
  Status set_attributes(zip_uint64_t i, zip_uint32_t mode) {
    if (zip_file_set_external_attributes(za_, i, 0, ZIP_OPSYS_UNIX, mode << 16) != 0 ||
        zip_file_set_dostime(za_, i, kDosTime, kDosDate, 0) != 0)
      return fail(zip_failure());
    return ok();
  }
  Error zip_failure() const { return Error::zip(zip_error_strerror(zip_get_error(za_))); }

  zip_t* za_;
  std::shared_ptr<ReadFailure> failure_;
};

struct Walk {
  ArchiveWriter& zip;
  fs::path base;
  fs::path resolved_base;  // base with its links resolved: what a link may point into
  std::string prefix;
  std::optional<fs::path> leave_out;
  std::optional<FileInfo> backups;  // never archived: earlier backups and this one's temp file
};

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

Result<fs::path> resolved(const fs::path& folder) {
  std::error_code ec;
  fs::path path = fs::canonical(folder, ec);
  if (ec) return fail(Error(ec));
  return path;
}

Status add_dir_to_zip(const Walk& walk, const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return fail(Error(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path path = it->path();
    if (walk.leave_out && path == *walk.leave_out) continue;
    const std::string entry = walk.prefix + lossy_utf8(path.lexically_relative(walk.base).native());
    auto st = TRY(file_info(path, Links::NoFollow));
    if (st.is_directory()) {
      if (walk.backups && st.same_file(*walk.backups)) continue;
      TRY(walk.zip.add_streamed(entry + "/", {}, {}, true));
      TRY(add_dir_to_zip(walk, path));
      continue;
    }
    if (ends_with(entry, "session.lock")) continue;
    fs::path below = path.lexically_relative(walk.base);
    if (st.kind == FileKind::Symlink) {
      st = TRY(file_info(path));
      // A link is archived as the file it names only when that file is part
      // of what is archived anyway: one leading out (to a key, to another
      // player's files) would carry that file into the backup.
      std::error_code unresolved;
      const fs::path target = fs::canonical(path, unresolved);
      if (unresolved || !path_starts_with(target, walk.resolved_base)) continue;
      below = target.lexically_relative(walk.resolved_base);
    }
    // Only file contents are archived: a link to a folder is no file, and
    // FIFOs, sockets and devices could block the walk or never end.
    if (!st.is_regular()) continue;
    TRY(walk.zip.add_streamed(entry, walk.resolved_base, below, false));
  }
  if (ec) return fail(Error(ec));
  return ok();
}

}  // namespace

Result<std::string> backup_zip_worker(const AppState& state, const std::string& id,
                                      const std::string& name,
                                      const std::optional<std::string>& game_dir) {
  const std::string file_name = backup_file_name(name, std::time(nullptr));
  const fs::path backups = game_data_dir(state) / "backups";
  std::error_code ec;
  fs::create_directories(backups, ec);
  if (ec) return fail(Error(ec));
  const fs::path archive = backups / file_name;

  // libzip writes a temporary file beside the archive and renames it over
  // the archive when complete, so the final name never holds a partial one.
  int zerr = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
  if (!za) {
    zip_error_t e;
    zip_error_init_with_code(&e, zerr);
    Error err = zip_error_system_type(&e) == ZIP_ET_SYS
                    ? Error::from_errno(zip_error_code_system(&e))
                    : Error::zip(zip_error_strerror(&e));
    zip_error_fini(&e);
    return fail(err);
  }
  ArchiveWriter zip(za);

  std::optional<FileInfo> backups_id;
  if (auto st = file_info(backups)) backups_id = *st;

  const fs::path instance = instance_dir(state, id);
  std::optional<fs::path> custom;
  if (game_dir && !is_blank(*game_dir) && !path_starts_with(fs::path(*game_dir), instance))
    custom = fs::path(*game_dir);

  // Resolved before the walks are built: TRY returns from inside a statement
  // expression, and GCC leaves the members a braced initializer has built so
  // far undestroyed when that happens inside one.
  const fs::path instance_real = TRY(resolved(instance));
  Walk own{zip, instance, instance_real, "", std::nullopt, backups_id};
  if (custom) own.leave_out = instance / "minecraft";
  TRY(add_dir_to_zip(own, instance));
  if (custom) {
    TRY(zip.add_plain_folder("minecraft/"));
    const fs::path custom_real = TRY(resolved(*custom));
    Walk theirs{zip, *custom, custom_real, "minecraft/", std::nullopt, backups_id};
    TRY(add_dir_to_zip(theirs, *custom));
  }
  TRY(zip.finish());
  return path_text(archive);
}

Result<std::string> backup_instance(AppState& state, const std::string& id) {
  auto record = TRY(load_instance(state, id));
  TaskHandle task =
      start_task(state.task_registry, "backup", fmt::format("Backing up {}", record.name), id);
  TaskGuard guard(task);
  set_task_stage(task, "Compressing files", false);
  auto path = state.app_handle.runtime->run_blocking(
      [&state, id = record.id, name = record.name, game_dir = record.game_dir] {
        return backup_zip_worker(state, id, name, game_dir);
      });
  return end_task(task, path ? std::move(*path) : Result<std::string>(fail(path.error())));
}

}  // namespace quarn
