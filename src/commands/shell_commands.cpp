// The shell's own operations, which the page reaches by names that begin
// with "shell:": the window, the web view's zoom, file dialogs, the app
// version and the updater's check and install. They run on the shell the call
// came through, and the window's answer before the setup step has made the
// state; their refusals keep the words they have always had.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "update/updater.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

using json::Node;
using json::ReadError;
using json::ReadResult;
using json::Road;

// Makes one handler out of each Shell method that returns a Status. The member pointer is a
// template argument, so every use is a plain function the table can take. A failed Status goes
// back as the command's error, and success is answered with null.
template <Status (Shell::*action)()>
Result<std::nullptr_t> window_action(const ShellCall& call, const NoArgs&) {
  TRY((call.shell.*action)());
  return nullptr;
}

// The counterpart for Shell methods that answer yes or no. Their Result already has the handler's
// return type, so it is passed on whole, error included.
template <Result<bool> (Shell::*query)()>
Result<bool> window_query(const ShellCall& call, const NoArgs&) {
  return (call.shell.*query)();
}

Result<std::string> app_version(const ShellCall& call, const NoArgs&) {
  return call.shell.app_version();
}

// A refusal that says the same whatever was wrong with the arguments.
ArgsRefused refused_as(std::string text) {
  // The closure owns its copy of the text, because the refusal is used long after refused_as has
  // returned. The three views are left unnamed since nothing from them enters the message.
  return [text = std::move(text)](std::string_view, std::string_view, std::string_view) {
    return Error::msg(text);
  };
}

struct ZoomArgs {
  double factor = 1;
  static ArgFields<ZoomArgs> fields() { return {arg("factor", &ZoomArgs::factor, json::read_f64)}; }
};

Result<std::nullptr_t> set_zoom(const ShellCall& call, const ZoomArgs& args) {
  // NaN and the infinities fail the first test, zero and negative numbers the second. There is no
  // upper limit here, so a factor of 50 is handed to the shell. A factor that can't be read as a
  // number gets the wording given where the command is registered.
  if (!std::isfinite(args.factor) || args.factor <= 0)
    return fail(Error::msg("invalid zoom: `factor` must be above 0"));
  TRY(call.shell.set_zoom(args.factor));
  return nullptr;
}

// The dialog's options, each member refused in its own words.
std::unexpected<ReadError> refuse(std::string why) {
  // Only the words are filled in with meaning, as dialog_refused prints the reason and drops the
  // rest.
  return std::unexpected(ReadError{std::move(why), {}, Road::Value});
}

// An explicit null reads as no text instead of an error. The key serves only the message: a
// `title` of 5 is refused with "`title` must be a text".
ReadResult<std::optional<std::string>> dialog_text(const Node& n, std::string_view key) {
  if (n.type == Node::Type::Null) return std::optional<std::string>();
  if (n.type != Node::Type::String) return refuse(fmt::format("`{}` must be a text", key));
  return std::optional<std::string>(n.text);
}

// Builds the field for an optional text, storing it through the member pointer. The reader keeps
// `key` as a bare pointer, so the name must live as long as the field does; a string literal does.
json::Field<FileDialogOptions> text_option(const char* key,
                                           std::optional<std::string> FileDialogOptions::*member) {
  json::Field<FileDialogOptions> f{
      key, false, [key, member](const Node& n, Road, FileDialogOptions& o) {
        auto text = dialog_text(n, key);
        // Both returns spell out their type because this lambda declares none, and the deduced
        // types have to agree.
        if (!text) return std::expected<void, ReadError>(std::unexpected(text.error()));
        o.*member = std::move(*text);
        return std::expected<void, ReadError>();
      }};
  f.ts = json::ts_text("string");
  f.nullable = true;
  return f;
}

// Builds the field for a yes-or-no option. A null leaves the member untouched, so the default from
// FileDialogOptions stands, and a number or a text such as "true" is refused instead of converted.
json::Field<FileDialogOptions> flag_option(const char* key, bool FileDialogOptions::*member) {
  json::Field<FileDialogOptions> f{
      key, false,
      [key, member](const Node& n, Road, FileDialogOptions& o) -> std::expected<void, ReadError> {
        if (n.type == Node::Type::Null) return {};
        if (n.type != Node::Type::Bool)
          return refuse(fmt::format("`{}` must be true or false", key));
        o.*member = n.boolean;
        return {};
      }};
  f.ts = json::ts_text("boolean");
  f.nullable = true;
  return f;
}

// Reads one filter, or refuses it whole; there is no partly filled result.
ReadResult<FileFilter> dialog_filter(const Node& n) {
  const Node* name = json::last_member(n, "name");
  const Node* extensions = json::last_member(n, "extensions");
  // The null tests stand before the type tests, so a member that is absent is never dereferenced.
  if (n.type != Node::Type::Object || !name || name->type != Node::Type::String || !extensions ||
      extensions->type != Node::Type::Array)
    return refuse("a filter needs a `name` and a list of `extensions`");
  FileFilter filter{name->text, {}};
  // An empty list of extensions passes, and each text is kept exactly as the page wrote it.
  for (const Node& ext : extensions->items) {
    if (ext.type != Node::Type::String) return refuse("an extension must be a text");
    filter.extensions.push_back(ext.text);
  }
  return filter;
}

json::Field<FileDialogOptions> filters_option() {
  json::Field<FileDialogOptions> f{
      "filters", false,
      [](const Node& n, Road, FileDialogOptions& o) -> std::expected<void, ReadError> {
        if (n.type == Node::Type::Null) return {};
        if (n.type != Node::Type::Array) return refuse("`filters` must be a list");
        for (const Node& item : n.items) {
          auto filter = dialog_filter(item);
          // Filters read before the bad one are already in `o`. That does no harm, because
          // dialog_options throws the whole record away on an error.
          if (!filter) return std::unexpected(std::move(filter.error()));
          o.filters.push_back(std::move(*filter));
        }
        return {};
      }};
  f.ts = json::ts_text("FileFilter[]");
  f.nullable = true;
  return f;
}

// The one table behind both the reading in dialog_options and the type written by ts_node, so an
// option added here appears in both. Its order is also the order in which members are checked. It
// is built on the first call and then lives until the program ends, so the reference stays valid.
const std::vector<json::Field<FileDialogOptions>>& dialog_option_fields() {
  static const std::vector<json::Field<FileDialogOptions>> fields = [] {
    // Written out by hand because text_option stores only into an optional string, while this text
    // becomes a path.
    json::Field<FileDialogOptions> path{
        "defaultPath", false,
        [](const Node& n, Road, FileDialogOptions& o) -> std::expected<void, ReadError> {
          auto text = dialog_text(n, "defaultPath");
          if (!text) return std::unexpected(std::move(text.error()));
          // `text` is a result holding an optional, hence the two dereferences. A null leaves
          // default_path unset.
          if (*text) o.default_path = fs::path(**text);
          return {};
        }};
    path.ts = json::ts_text("string");
    path.nullable = true;
    return std::vector{text_option("title", &FileDialogOptions::title), std::move(path),
                       flag_option("multiple", &FileDialogOptions::multiple),
                       flag_option("directory", &FileDialogOptions::directory), filters_option()};
  }();
  return fields;
}

// The page's filters, for the options' type.
const std::vector<json::Field<FileFilter>>& filter_fields() {
  // These fields only describe the type. The reading is done by dialog_filter, so a change to a
  // filter's members has to be made in both places.
  static const std::vector<json::Field<FileFilter>> fields{
      json::field("name", &FileFilter::name, true),
      json::field("extensions", &FileFilter::extensions, true),
  };
  return fields;
}

}  // namespace

// Argument-dependent lookup for a type of namespace quarn doesn't look inside the unnamed
// namespace, so this overload stands outside it.
std::string ts_node(json::TsSink& ts, std::type_identity<FileDialogOptions>) {
  // The `filters` option names its type only as the text "FileFilter[]", so that type has to be
  // described separately here.
  json::ts_read_record(ts, "FileFilter", filter_fields());
  return json::ts_read_record(ts, "FileDialogOptions", dialog_option_fields());
}

namespace {

// Members in the order the old check met them; no array stands for them.
ReadResult<std::optional<FileDialogOptions>> dialog_options(const Node& n, Road road) {
  // No options at all is a valid call; both dialogs then fall back to a default FileDialogOptions.
  if (n.type == Node::Type::Null) return std::optional<FileDialogOptions>();
  if (n.type != Node::Type::Object) return refuse("expected an object");
  FileDialogOptions o;
  // Goes through the table, not through what the page sent: unknown members are ignored, absent
  // ones keep their defaults, and the first refusal in table order ends the reading. With both
  // `title` and `multiple` wrong, the message is about `title`, whichever came first in the call.
  for (const auto& f : dialog_option_fields())
    if (const Node* v = json::last_member(n, f.key))
      if (auto read = f.read(*v, road, o); !read) return std::unexpected(std::move(read.error()));
  return std::optional<FileDialogOptions>(std::move(o));
}

struct DialogArgs {
  std::optional<FileDialogOptions> options;
  static ArgFields<DialogArgs> fields() {
    return {arg("options", &DialogArgs::options, dialog_options)};
  }
};

// Puts the reader's own words behind a fixed opening, so a reason of "`filters` must be a list"
// becomes "invalid dialog options: `filters` must be a list".
ArgsRefused dialog_refused() {
  return [](std::string_view, std::string_view, std::string_view reason) {
    return Error::msg(fmt::format("invalid dialog options: {}", reason));
  };
}

// What an open dialog chose: none when cancelled; the first path, or with
// `multiple` all of them.
struct ChosenFiles {
  std::optional<std::vector<fs::path>> paths;
  // Taken from the `multiple` option, so the shape of the answer follows what was asked, not how
  // many files were chosen.
  bool as_list = false;
};

// One chosen file is written as a text without `multiple` and as a list of one with it. Cancelling
// gives null in both cases.
void write_node(json::Writer& w, const ChosenFiles& chosen) {
  if (!chosen.paths) {
    w.null();
  } else if (chosen.as_list) {
    w.begin_array();
    for (const auto& p : *chosen.paths) w.value(path_text(p));
    w.end_array();
  } else if (chosen.paths->empty()) {
    // An empty choice has no front() to take, so it is answered like a cancelled dialog.
    w.null();
  } else {
    w.value(path_text(chosen.paths->front()));
  }
}

// Written by hand to match the three shapes write_node produces; the two must change together.
std::string ts_node(json::TsSink&, std::type_identity<ChosenFiles>) {
  return "string | string[] | null";
}

// The callback has its own copies of `answer` and the flag, so it needs neither `args` nor
// `options` to last until the user has chosen.
void open_dialog(const ShellCall& call, const DialogArgs& args, Later<ChosenFiles> answer) {
  const FileDialogOptions options = args.options.value_or(FileDialogOptions{});
  call.shell.open_file_dialog(options, [answer, as_list = options.multiple](auto chosen) {
    answer(ChosenFiles{std::move(chosen), as_list});
  });
}

// A save has one target, so only the first path is used. Cancelling and an empty choice both
// answer with no value.
void save_dialog(const ShellCall& call, const DialogArgs& args,
                 Later<std::optional<std::string>> answer) {
  call.shell.save_file_dialog(args.options.value_or(FileDialogOptions{}), [answer](auto chosen) {
    if (!chosen || chosen->empty()) return answer(std::optional<std::string>());
    answer(std::optional<std::string>(path_text(chosen->front())));
  });
}

// The updater's operations work on the state; before the setup step there
// is none to update.
Result<std::shared_ptr<AppState>> updatable(const ShellCall& call) {
  // Returns the shared pointer itself, so that callers can keep the state alive during work that
  // outlasts the call.
  if (!call.state || !call.state->updater) return fail(Error::shell("the updater isn't ready yet"));
  return call.state;
}

// A time limit the page may leave out or give as anything but a number.
ReadResult<std::optional<double>> number_or_none(const Node& n, Road) {
  // Never refuses: a text, a boolean or a null reads as none, and check_timeout then uses its
  // default.
  switch (n.type) {
    case Node::Type::Int:
      return static_cast<double>(n.int_value);
    case Node::Type::UInt:
      return static_cast<double>(n.uint_value);
    case Node::Type::Float:
      return n.float_value;
    default:
      return std::optional<double>();
  }
}

struct UpdateCheckArgs {
  std::optional<double> timeout_ms;
  static ArgFields<UpdateCheckArgs> fields() {
    return {arg("timeoutMs", &UpdateCheckArgs::timeout_ms, number_or_none)};
  }
};

// The check's time limit: the page's, within reason.
std::chrono::milliseconds check_timeout(const UpdateCheckArgs& args) {
  constexpr std::int64_t kDefault = 20'000, kLongest = 120'000;
  // The fraction is cut off before clamping: 1500.9 gives 1500 ms, 0 and -5 give 1 ms, 500000
  // gives 120000 ms, and no value gives 20000 ms.
  const std::int64_t ms = args.timeout_ms ? static_cast<std::int64_t>(*args.timeout_ms) : kDefault;
  return std::chrono::milliseconds(std::clamp<std::int64_t>(ms, 1, kLongest));
}

void check_update(const ShellCall& call, const UpdateCheckArgs& args,
                  Later<std::optional<UpdateOfferView>> answer) {
  auto state = updatable(call);
  // The function returns nothing, so a refusal has to go through `answer` as well, or the call
  // would get no reply.
  if (!state) return answer(fail(std::move(state.error())));
  (*state)->app_handle.runtime->spawn([state = *state, timeout = check_timeout(args), answer] {
    // Runs on the runtime, so the calling thread doesn't wait out the time limit. The captured
    // shared pointer keeps the state alive until the check is done.
    answer(check_for_update(updater(*state), timeout));
  });
}

struct UpdateInstallArgs {
  std::uint64_t handle = 0;
  static ArgFields<UpdateInstallArgs> fields() {
    return {arg("handle", &UpdateInstallArgs::handle,
                [](const Node& n, Road road) { return json::read_u64(n, road); })};
  }
};

// Answered only when the install or the restart failed: on success this
// process has become the new program.
void install_update(const ShellCall& call, const UpdateInstallArgs& args,
                    Later<std::nullptr_t> answer) {
  auto state = updatable(call);
  if (!state) return answer(fail(std::move(state.error())));
  // The callback only translates: a good Status becomes null, a bad one the command's error.
  start_update_install(held(*state, updater(**state)), args.handle, [answer](Status s) {
    answer(s ? Result<std::nullptr_t>(nullptr) : fail(std::move(s.error())));
  });
}

}  // namespace

// Everything here is Runs::Sync, even what takes long: the dialogs and the updater hand back their
// result through Later. The extra argument on some entries replaces the wording used when their
// arguments can't be read.
void add_shell_commands(CommandTable& table) {
  table.add("shell:window_minimize", Runs::Sync, window_action<&Shell::minimize_window>);
  table.add("shell:window_unminimize", Runs::Sync, window_action<&Shell::unminimize_window>);
  table.add("shell:window_toggle_maximize", Runs::Sync,
            window_action<&Shell::toggle_maximize_window>);
  table.add("shell:window_close", Runs::Sync, window_action<&Shell::close_window>);
  table.add("shell:window_start_dragging", Runs::Sync,
            window_action<&Shell::start_dragging_window>);
  table.add("shell:window_show", Runs::Sync, window_action<&Shell::show_window>);
  table.add("shell:window_focus", Runs::Sync, window_action<&Shell::focus_window>);
  table.add("shell:window_is_maximized", Runs::Sync, window_query<&Shell::is_window_maximized>);
  table.add("shell:window_is_minimized", Runs::Sync, window_query<&Shell::is_window_minimized>);
  table.add("shell:window_is_focused", Runs::Sync, window_query<&Shell::is_window_focused>);
  table.add("shell:app_version", Runs::Sync, app_version);
  table.add("shell:webview_set_zoom", Runs::Sync, set_zoom,
            refused_as("invalid zoom: `factor` must be a number"));
  table.add("shell:dialog_open", Runs::Sync, open_dialog, dialog_refused());
  table.add("shell:dialog_save", Runs::Sync, save_dialog, dialog_refused());
  table.add("shell:updater_check", Runs::Sync, check_update);
  table.add("shell:updater_install", Runs::Sync, install_update,
            refused_as("invalid update: `handle` must be a whole number"));
}

}  // namespace quarn
