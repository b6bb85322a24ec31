// Commands that reach an instance's files: its folders, its logs and crash
// reports.

#include "access/own_folders.hpp"
#include "commands/args.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "instances/logs.hpp"
#include "instances/store.hpp"
#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "util/paths.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

// `sub` names a folder below the instance's game folder; absent or empty, the game folder itself
// is opened.
struct OpenFolderArgs {
  std::string id;
  std::optional<std::string> sub;
  static ArgFields<OpenFolderArgs> fields() {
    return {arg("id", &OpenFolderArgs::id), arg("sub", &OpenFolderArgs::sub)};
  }
};

struct ReadLogArgs {
  std::string id;
  std::string name;
  std::string kind;  // "crash" for a crash report, else a log
  static ArgFields<ReadLogArgs> fields() {
    return {arg("id", &ReadLogArgs::id), arg("name", &ReadLogArgs::name),
            arg("kind", &ReadLogArgs::kind)};
  }
};

Result<std::nullptr_t> open_instance_folder(AppState& state, const OpenFolderArgs& args) {
  auto record = TRY(load_instance(folders(state), args.id));
  fs::path target = resolve_game_dir(folders(state), record);
  if (args.sub && !args.sub->empty()) {
    // The joined path already includes the game folder, so it replaces `target` instead of being
    // appended to it. A `sub` that is refused ends the command before any folder is made.
    auto joined = TRY(safe_archive_path(target, *args.sub));
    target = std::move(joined);
  }
  // Made first, so that a folder the game has not created yet can still be opened.
  TRY(make_dirs(target));
  if (auto opened = state.app_handle.shell->open_path(target); !opened)
    return fail(Error::msg(opened.error().display()));
  return nullptr;
}

Result<std::vector<LogEntry>> list_logs(AppState& state, const IdArgs& args) {
  auto record = TRY(load_instance(folders(state), args.id));
  return list_log_entries(resolve_game_dir(folders(state), record));
}

// The instance is loaded first, so an unknown id is reported before a bad name. The tail is read
// from the game folder, with the log's path below it passed separately.
Result<std::string> read_log(AppState& state, const ReadLogArgs& args) {
  auto record = TRY(load_instance(folders(state), args.id));
  // Any kind other than "crash", even a misspelt one, reads from "logs".
  const char* folder = args.kind == "crash" ? "crash-reports" : "logs";
  const std::string& name = args.name;
  // The name is joined to the folder below, so it has to be a bare file name and not a path.
  if (!is_plain_file_name(name)) return fail(Error::msg("Invalid log name"));
  // Decided by the name alone: "old.log.gz" is read as gzip, "latest.log" as plain text.
  const bool gzip = name.size() >= 3 && name.ends_with(".gz");
  return read_log_tail(resolve_game_dir(folders(state), record), fs::path(folder) / name, gzip);
}

Result<std::string> read_crash_report(AppState& state, const PathArgs& args) {
  const std::string& path = args.path;
  // The path comes whole from the caller and not from an instance, so it must both end in ".txt"
  // and lie in an allowed folder. Either failure gives the same message.
  if (!path.ends_with(".txt") || !is_path_allowed(folders(state), fs::path(path)))
    return fail(Error::msg("Invalid crash report path"));
  auto bytes = TRY(read_crash_report_text(fs::path(path)));
  // The lossy conversion replaces invalid bytes and leaves valid UTF-8 unchanged, so any
  // difference means the report wasn't valid text. It is then refused, not shown altered.
  if (lossy_utf8(bytes) != bytes) return fail(Error::io("stream did not contain valid UTF-8"));
  return bytes;
}

}  // namespace

void add_log_commands(CommandTable& table) {
  table.add("open_instance_folder", Runs::Sync, open_instance_folder);
  table.add("list_logs", Runs::Sync, list_logs);
  table.add("read_log", Runs::Sync, read_log);
  table.add("read_crash_report", Runs::Sync, read_crash_report);
}

}  // namespace quarn
