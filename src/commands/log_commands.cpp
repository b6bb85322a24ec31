// Commands that reach an instance's files: its folders, its logs and crash
// reports.

#include "access/own_folders.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "commands/replies.hpp"
#include "instances/logs.hpp"
#include "instances/store.hpp"
#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "util/paths.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

Result<std::string> open_instance_folder(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto sub = TRY(args.opt_text("sub"));
  auto record = TRY(load_instance(folders(state), id));
  fs::path target = resolve_game_dir(folders(state), record);
  if (sub && !sub->empty()) {
    auto joined = TRY(safe_archive_path(target, *sub));
    target = std::move(joined);
  }
  TRY(make_dirs(target));
  if (auto opened = state.app_handle.shell->open_path(target); !opened)
    return fail(Error::msg(opened.error().display()));
  return null_reply();
}

Result<std::string> list_logs(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto record = TRY(load_instance(folders(state), id));
  std::string out;
  write_log_entries(list_log_entries(resolve_game_dir(folders(state), record)), out);
  return out;
}

Result<std::string> read_log(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto name = TRY(args.text("name"));
  auto kind = TRY(args.text("kind"));
  auto record = TRY(load_instance(folders(state), id));
  const char* folder = kind == "crash" ? "crash-reports" : "logs";
  if (!is_plain_file_name(name)) return fail(Error::msg("Invalid log name"));
  const bool gzip = name.size() >= 3 && name.ends_with(".gz");
  auto text =
      TRY(read_log_tail(resolve_game_dir(folders(state), record), fs::path(folder) / name, gzip));
  return text_reply(text);
}

Result<std::string> read_crash_report(AppState& state, const Args& args) {
  auto path = TRY(args.text("path"));
  if (!path.ends_with(".txt") || !is_path_allowed(folders(state), fs::path(path)))
    return fail(Error::msg("Invalid crash report path"));
  auto bytes = TRY(read_crash_report_text(fs::path(path)));
  if (lossy_utf8(bytes) != bytes) return fail(Error::io("stream did not contain valid UTF-8"));
  return text_reply(bytes);
}

}  // namespace

void add_log_commands(CommandTable& table) {
  const auto id = arg<std::string>("id");
  table.add("open_instance_folder", Runs::Sync, open_instance_folder,
            {returns<std::nullptr_t>(), {id, arg<std::optional<std::string>>("sub")}});
  table.add("list_logs", Runs::Sync, list_logs, {returns<std::vector<LogEntry>>(), {id}});
  table.add("read_log", Runs::Sync, read_log,
            {returns<std::string>(), {id, arg<std::string>("name"), arg<std::string>("kind")}});
  table.add("read_crash_report", Runs::Sync, read_crash_report,
            {returns<std::string>(), {arg<std::string>("path")}});
}

}  // namespace quarn
