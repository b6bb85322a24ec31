#include "ui/bridge.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "commands/contexts.hpp"
#include "platform/fs.hpp"
#include "update/updater.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

std::string envelope_of(const Reply& reply) {
  return fmt::format("{{\"ok\":{},\"{}\":{}}}", reply.ok ? "true" : "false",
                     reply.ok ? "value" : "error", reply.json);
}

void Bridge::set_state(std::shared_ptr<AppState> state) {
  std::lock_guard lock(m_);
  state_ = std::move(state);
}

namespace {

constexpr std::string_view kShellPrefix = "shell:";

std::string error_envelope(const Error& e) {
  return envelope_of(error_to_invoke_error(e));
}

std::string value_envelope(std::string json) {
  return envelope_of(reply_json(std::move(json)));
}

std::string status_envelope(const Status& s) {
  return s ? value_envelope("null") : error_envelope(s.error());
}

std::string bool_envelope(const Result<bool>& r) {
  return r ? value_envelope(*r ? "true" : "false") : error_envelope(r.error());
}

Error bad_options(std::string_view why) {
  return Error::msg(fmt::format("invalid dialog options: {}", why));
}

Result<FileDialogOptions> dialog_options(const json::Value& args) {
  FileDialogOptions o;
  auto it = args.find("options");
  if (it == args.end() || it->is_null()) return o;
  const json::Value& v = *it;
  if (!v.is_object()) return fail(bad_options("expected an object"));
  auto text = [&](const char* key) -> Result<std::optional<std::string>> {
    auto f = v.find(key);
    if (f == v.end() || f->is_null()) return std::optional<std::string>{};
    if (!f->is_string()) return fail(bad_options(fmt::format("`{}` must be a text", key)));
    return std::optional<std::string>(f->get<std::string>());
  };
  auto flag = [&](const char* key) -> Result<bool> {
    auto f = v.find(key);
    if (f == v.end() || f->is_null()) return false;
    if (!f->is_boolean()) return fail(bad_options(fmt::format("`{}` must be true or false", key)));
    return f->get<bool>();
  };
  o.title = TRY(text("title"));
  auto path = TRY(text("defaultPath"));
  if (path) o.default_path = fs::path(*path);
  o.multiple = TRY(flag("multiple"));
  o.directory = TRY(flag("directory"));
  if (auto f = v.find("filters"); f != v.end() && !f->is_null()) {
    if (!f->is_array()) return fail(bad_options("`filters` must be a list"));
    for (const auto& item : *f) {
      if (!item.is_object() || !item.contains("name") || !item["name"].is_string() ||
          !item.contains("extensions") || !item["extensions"].is_array())
        return fail(bad_options("a filter needs a `name` and a list of `extensions`"));
      FileFilter filter{item["name"].get<std::string>(), {}};
      for (const auto& ext : item["extensions"]) {
        if (!ext.is_string()) return fail(bad_options("an extension must be a text"));
        filter.extensions.push_back(ext.get<std::string>());
      }
      o.filters.push_back(std::move(filter));
    }
  }
  return o;
}

std::string paths_json(const std::vector<fs::path>& paths, bool as_list) {
  json::Writer w;
  if (!as_list) return paths.empty() ? "null" : w.value(path_text(paths.front())).take();
  w.begin_array();
  for (const auto& p : paths) w.value(path_text(p));
  return w.end_array().take();
}

Result<double> zoom_factor(const json::Value& args) {
  auto it = args.find("factor");
  if (it == args.end() || !it->is_number())
    return fail(Error::msg("invalid zoom: `factor` must be a number"));
  double f = it->get<double>();
  if (!std::isfinite(f) || f <= 0)
    return fail(Error::msg("invalid zoom: `factor` must be above 0"));
  return f;
}

// The check's time limit: the page's, within reason.
std::chrono::milliseconds check_timeout(const json::Value& args) {
  constexpr std::int64_t kDefault = 20'000, kLongest = 120'000;
  auto it = args.find("timeoutMs");
  std::int64_t ms = kDefault;
  if (it != args.end() && it->is_number()) ms = static_cast<std::int64_t>(it->get<double>());
  return std::chrono::milliseconds(std::clamp<std::int64_t>(ms, 1, kLongest));
}

Result<std::uint64_t> update_handle(const json::Value& args) {
  auto it = args.find("handle");
  if (it == args.end() || !it->is_number_unsigned())
    return fail(Error::msg("invalid update: `handle` must be a whole number"));
  return it->get<std::uint64_t>();
}

}  // namespace

// The updater's operations work on the state; before the setup step there
// is none to update.
bool Bridge::handle_updater_op(std::string_view op, const json::Value& args, const Answer& answer) {
  if (op != "updater_check" && op != "updater_install") return false;
  std::shared_ptr<AppState> state;
  {
    std::lock_guard lock(m_);
    state = state_;
  }
  if (!state || !state->updater) {
    answer(error_envelope(Error::shell("the updater isn't ready yet")));
    return true;
  }
  if (op == "updater_check") {
    state->app_handle.runtime->spawn([state, timeout = check_timeout(args), answer] {
      auto offer = check_for_update(updater(*state), timeout);
      answer(offer ? value_envelope(std::move(*offer)) : error_envelope(offer.error()));
    });
    return true;
  }
  auto handle = update_handle(args);
  if (!handle) {
    answer(error_envelope(handle.error()));
    return true;
  }
  // Answered only when the install or the restart failed: on success this
  // process has become the new program.
  start_update_install(held(state, updater(*state)), *handle,
                       [answer](Status s) { answer(status_envelope(s)); });
  return true;
}

bool Bridge::handle_shell_op(const std::string& name, const json::Value& args,
                             const Answer& answer) {
  using Action = Status (Shell::*)();
  using Query = Result<bool> (Shell::*)();
  static constexpr std::pair<std::string_view, Action> kActions[] = {
      {"window_minimize", &Shell::minimize_window},
      {"window_unminimize", &Shell::unminimize_window},
      {"window_toggle_maximize", &Shell::toggle_maximize_window},
      {"window_close", &Shell::close_window},
      {"window_start_dragging", &Shell::start_dragging_window},
      {"window_show", &Shell::show_window},
      {"window_focus", &Shell::focus_window},
  };
  static constexpr std::pair<std::string_view, Query> kQueries[] = {
      {"window_is_maximized", &Shell::is_window_maximized},
      {"window_is_minimized", &Shell::is_window_minimized},
      {"window_is_focused", &Shell::is_window_focused},
  };
  const std::string_view op = std::string_view(name).substr(kShellPrefix.size());
  if (handle_updater_op(op, args, answer)) return true;
  for (const auto& [key, action] : kActions)
    if (op == key) {
      answer(status_envelope((shell_.*action)()));
      return true;
    }
  for (const auto& [key, query] : kQueries)
    if (op == key) {
      answer(bool_envelope((shell_.*query)()));
      return true;
    }
  if (op == "app_version") {
    answer(value_envelope(json::Writer().value(shell_.app_version()).take()));
    return true;
  }
  if (op == "webview_set_zoom") {
    auto f = zoom_factor(args);
    answer(f ? status_envelope(shell_.set_zoom(*f)) : error_envelope(f.error()));
    return true;
  }
  if (op == "dialog_open" || op == "dialog_save") {
    auto options = dialog_options(args);
    if (!options) {
      answer(error_envelope(options.error()));
      return true;
    }
    const bool as_list = op == "dialog_open" && options->multiple;
    DialogDone done = [answer, as_list](std::optional<std::vector<fs::path>> chosen) {
      answer(value_envelope(chosen ? paths_json(*chosen, as_list) : "null"));
    };
    if (op == "dialog_open")
      shell_.open_file_dialog(*options, std::move(done));
    else
      shell_.save_file_dialog(*options, std::move(done));
    return true;
  }
  return false;
}

void Bridge::handle(std::string_view message, Answer answer) {
  auto parsed = json::parse_value(message);
  if (!parsed || !parsed->is_object() || !parsed->contains("cmd") ||
      !(*parsed)["cmd"].is_string()) {
    answer(
        error_envelope(Error::msg("invalid message: expected {\"cmd\": name, \"args\": {...}}")));
    return;
  }
  json::Value& msg = *parsed;
  Call call;
  call.name = msg["cmd"].get<std::string>();
  if (msg.contains("args") && !msg["args"].is_null()) call.args = std::move(msg["args"]);
  if (!call.args->is_object()) {
    answer(error_envelope(Error::msg("invalid message: `args` must be an object")));
    return;
  }

  if (call.name.starts_with(kShellPrefix) && handle_shell_op(call.name, *call.args, answer)) return;

  std::shared_ptr<AppState> state;
  {
    std::lock_guard lock(m_);
    state = state_;
  }
  call.reply = [answer](Reply r) { answer(envelope_of(r)); };
  dispatch(table_, state, std::move(call));
}

}  // namespace quarn
