/*
 * Answers the shell interface without a window: requests go into lists that the getters return as
 * copies, and events go to the callbacks. One mutex guards the lists, the callbacks and the dialog
 * answer, so any thread may call in. Callbacks run outside that mutex, which lets them use the
 * shell again.
 */
#include "shell/headless_shell.hpp"

#include <fmt/format.h>

namespace quarn {

Status HeadlessShell::emit(std::string_view event, std::string_view payload_json) {
  Sink sink, watcher;
  {
    std::lock_guard lock(m_);
    // A sink is the events' reader; keeping them too would hold a runner's
    // whole stream (a game's log among it) for as long as it runs.
    if (!sink_) events_.push_back({std::string(event), std::string(payload_json)});
    // Copies are called after the lock ends: the mutex is not recursive, so a callback that calls
    // events() or emits again would deadlock under it. Two emitting threads can therefore be
    // inside the same callback at once.
    sink = sink_;
    watcher = watcher_;
  }
  if (watcher) watcher(event, payload_json);
  if (sink) sink(event, payload_json);
  return ok();
}

Status HeadlessShell::allow_asset_dir(const std::filesystem::path& dir) {
  std::lock_guard lock(m_);
  granted_.push_back(dir);
  return ok();
}

Status HeadlessShell::open_path(const std::filesystem::path& path) {
  std::lock_guard lock(m_);
  // The prefix tells the three kinds of request apart in one list, which keeps their order.
  opened_.push_back("path:" + path.string());
  return ok();
}

Status HeadlessShell::open_url(std::string_view url) {
  std::lock_guard lock(m_);
  opened_.push_back("url:" + std::string(url));
  return ok();
}

Status HeadlessShell::reveal_path(const std::filesystem::path& path) {
  std::lock_guard lock(m_);
  opened_.push_back("reveal:" + path.string());
  return ok();
}

Status HeadlessShell::set_zoom(double factor) {
  return note(fmt::format("zoom:{}", factor));
}

// Runs `done` before returning, on the calling thread. The answer is copied, not used up, so it
// serves later dialogs too until it is replaced.
void HeadlessShell::open_file_dialog(const FileDialogOptions& options, DialogDone done) {
  std::optional<std::vector<std::filesystem::path>> answer;
  {
    std::lock_guard lock(m_);
    dialogs_.push_back(options);
    answer = dialog_answer_;
  }
  done(std::move(answer));
}

void HeadlessShell::save_file_dialog(const FileDialogOptions& options, DialogDone done) {
  // Takes no lock here, as open_file_dialog does; save dialogs land in the same list and get the
  // same answer.
  open_file_dialog(options, std::move(done));
}

void HeadlessShell::set_dialog_answer(std::optional<std::vector<std::filesystem::path>> answer) {
  std::lock_guard lock(m_);
  dialog_answer_ = std::move(answer);
}

std::vector<FileDialogOptions> HeadlessShell::dialogs() const {
  std::lock_guard lock(m_);
  return dialogs_;
}

std::string HeadlessShell::app_version() const {
  return QUARN_VERSION;
}

// Takes the lock itself, so a caller must not hold it.
Status HeadlessShell::note(std::string op) {
  std::lock_guard lock(m_);
  window_ops_.push_back(std::move(op));
  return ok();
}

void HeadlessShell::watch(Sink watcher) {
  std::lock_guard lock(m_);
  watcher_ = std::move(watcher);
}

std::vector<HeadlessShell::Event> HeadlessShell::events() const {
  std::lock_guard lock(m_);
  return events_;
}

std::vector<HeadlessShell::Event> HeadlessShell::events_named(std::string_view name) const {
  std::lock_guard lock(m_);
  std::vector<Event> out;
  for (const auto& e : events_)
    if (e.name == name) out.push_back(e);
  return out;
}

std::vector<std::filesystem::path> HeadlessShell::granted() const {
  std::lock_guard lock(m_);
  return granted_;
}

std::vector<std::string> HeadlessShell::window_ops() const {
  std::lock_guard lock(m_);
  return window_ops_;
}

std::vector<std::string> HeadlessShell::opened() const {
  std::lock_guard lock(m_);
  return opened_;
}

// Empties the records only: the sink, the watcher and the dialog answer stay in force.
void HeadlessShell::clear() {
  std::lock_guard lock(m_);
  events_.clear();
  granted_.clear();
  window_ops_.clear();
  opened_.clear();
  dialogs_.clear();
}

}  // namespace quarn
