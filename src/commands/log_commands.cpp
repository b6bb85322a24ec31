// Commands that reach an instance's files: its folders, its logs and crash
// reports.

#include "instances/logs.hpp"
#include "instances/store.hpp"
#include "commands/families.hpp"
#include "platform/fs.hpp"
#include "access/own_folders.hpp"
#include "util/paths.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

std::string json_text(std::string_view s) {
  json::Writer w;
  w.value(s);
  return w.take();
}

Result<std::string> open_instance_folder(AppState& state, const Args& args) {
  auto id = args.text("id");
  if (!id) return fail(id.error());
  auto sub = args.opt_text("sub");
  if (!sub) return fail(sub.error());
  auto record = load_instance(state, *id);
  if (!record) return fail(record.error());
  fs::path target = resolve_game_dir(state, *record);
  if (*sub && !(*sub)->empty()) {
    auto joined = safe_archive_path(target, **sub);
    if (!joined) return fail(joined.error());
    target = std::move(*joined);
  }
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return fail(Error(ec));
  if (auto opened = state.app_handle.shell->open_path(target); !opened)
    return fail(Error::msg(opened.error().display()));
  return std::string("null");
}

Result<std::string> list_logs(AppState& state, const Args& args) {
  auto id = args.text("id");
  if (!id) return fail(id.error());
  auto record = load_instance(state, *id);
  if (!record) return fail(record.error());
  std::string out;
  write_log_entries(list_log_entries(resolve_game_dir(state, *record)), out);
  return out;
}

Result<std::string> read_log(AppState& state, const Args& args) {
  auto id = args.text("id");
  if (!id) return fail(id.error());
  auto name = args.text("name");
  if (!name) return fail(name.error());
  auto kind = args.text("kind");
  if (!kind) return fail(kind.error());
  auto record = load_instance(state, *id);
  if (!record) return fail(record.error());
  const char* folder = *kind == "crash" ? "crash-reports" : "logs";
  if (!is_plain_file_name(*name)) return fail(Error::msg("Invalid log name"));
  const bool gzip = name->size() >= 3 && name->ends_with(".gz");
  auto text = read_log_tail(resolve_game_dir(state, *record) / folder / *name, gzip);
  if (!text) return fail(text.error());
  return json_text(*text);
}

Result<std::string> read_crash_report(AppState& state, const Args& args) {
  auto path = args.text("path");
  if (!path) return fail(path.error());
  if (!path->ends_with(".txt") || !is_path_allowed(state, fs::path(*path)))
    return fail(Error::msg("Invalid crash report path"));
  auto bytes = read_file(fs::path(*path));
  if (!bytes) return fail(bytes.error());
  if (lossy_utf8(*bytes) != *bytes) return fail(Error::io("stream did not contain valid UTF-8"));
  return json_text(*bytes);
}

}  // namespace

void add_log_commands(CommandTable& table) {
  table.add("open_instance_folder", Runs::Sync, open_instance_folder);
  table.add("list_logs", Runs::Sync, list_logs);
  table.add("read_log", Runs::Sync, read_log);
  table.add("read_crash_report", Runs::Sync, read_crash_report);
}

}  // namespace quarn
