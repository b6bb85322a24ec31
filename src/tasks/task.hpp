#pragma once
// Background tasks: every piece of long work registers one, counts its
// progress on it and ends it; the UI hears of changes through task://update.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tasks/app_handle.hpp"
#include "util/error.hpp"
#include "util/guarded.hpp"
#include "util/json.hpp"

namespace quarn {

struct TaskOutcome {
  std::string state = "running";  // "running", "done", "failed" or "cancelled"
  std::optional<std::string> error;
};

struct Task {
  // Fixed when the task starts.
  std::string id;
  std::string kind;
  std::string title;
  std::optional<std::string> instance_id;
  std::int64_t started_at = 0;

  Guarded<std::string> stage{"Preparing"};
  Guarded<TaskOutcome> outcome;

  std::atomic<std::uint64_t> files_done{0}, files_total{0}, bytes_done{0}, bytes_total{0},
      bytes_per_sec{0};
  std::atomic<bool> determinate{false};
  std::atomic<bool> cancelled{false};
  std::atomic<bool> dirty{true};
  // Whether the event of the task's end has gone out. Every event of the
  // task is taken and sent under this lock, so they leave in the order they
  // were taken and none follows the last one.
  Guarded<bool> last_event_sent{false};

  bool is_running() const {
    return outcome.with_locked([](const TaskOutcome& o) { return o.state == "running"; });
  }
  // Ended, and the event that says so sent.
  bool is_finished() const {
    return last_event_sent.with_locked([](bool sent) { return sent; });
  }
};

// The states a task's outcome may have.
inline constexpr std::array<std::string_view, 4> kTaskStates{"running", "done", "failed",
                                                             "cancelled"};

struct TaskInfo {
  std::string id, kind, title, stage;
  std::optional<std::string> instance_id;
  std::optional<double> progress;
  std::uint64_t files_done = 0, files_total = 0, bytes_done = 0, bytes_total = 0, bytes_per_sec = 0;
  std::optional<std::uint64_t> eta_secs;
  std::string state;
  std::optional<std::string> error;
  std::int64_t started_at = 0;
};

// A task's snapshot, at each step of it and at its end.
inline constexpr Event<TaskInfo> kTaskUpdate{"task://update"};

// The tasks of this run, by id. Every method takes one short lock.
class TaskRegistry {
 public:
  // Where the tasks' events go; set once by the setup step.
  void set_app(AppHandle app) { app_ = std::move(app); }
  const AppHandle& app() const { return app_; }

  void add(std::shared_ptr<Task> task);
  std::shared_ptr<Task> find(const std::string& id) const;
  // Every task held, by id.
  std::vector<std::shared_ptr<Task>> all() const;
  // Whether some task is not finished: running, or ended with its last
  // event still on its way. May wait for one task's event being sent.
  bool any_unfinished() const;
  // Drops the tasks `drop` accepts.
  void prune(const std::function<bool(const Task&)>& drop);

 private:
  AppHandle app_;
  Guarded<std::map<std::string, std::shared_ptr<Task>>> tasks_;
};

struct TaskHandle {
  AppHandle app_handle;
  std::shared_ptr<Task> task;
};

TaskHandle start_task(TaskRegistry& registry, std::string kind, std::string title,
                      std::optional<std::string> instance_id);
void set_task_stage(const TaskHandle& t, std::string stage, bool determinate);
void set_task_totals(const TaskHandle& t, std::uint64_t files, std::uint64_t bytes);
void add_task_bytes(const TaskHandle& t, std::uint64_t n);
void take_back_task_bytes(const TaskHandle& t, std::uint64_t n);
void count_task_file(const TaskHandle& t);
bool is_task_cancelled(const TaskHandle& t);
// The flag itself, for work that looks at it while it waits (a transfer).
inline const std::atomic<bool>* task_cancel_flag(const TaskHandle& t) {
  return &t.task->cancelled;
}
// A task ends once, with one last event; a later end changes nothing.
void fail_task(const TaskHandle& t, const Error& e);
void finish_task(const TaskHandle& t);
void request_task_cancel(TaskRegistry& registry, const std::string& id);
TaskInfo task_snapshot(const Task& task);
void write_node(json::Writer& w, const TaskInfo& info);
std::string ts_node(json::TsSink& ts, std::type_identity<TaskInfo>);
Status emit_task_update(const AppHandle& app, const TaskInfo& info);

// The ticker's speed estimate for one task: every tick measures the bytes
// since the last tick and smooths them into the task's bytes_per_sec.
struct TaskSpeedMeter {
  std::uint64_t last_bytes = 0;
  std::chrono::steady_clock::time_point last_time = std::chrono::steady_clock::now();
  double smoothed = 0.0;

  void tick(Task& task, std::chrono::steady_clock::time_point now);
};

// Prunes ended tasks started 10 minutes or more before `now_ms`, then returns
// the rest's snapshots sorted by start, oldest first.
std::vector<TaskInfo> list_and_prune_tasks(TaskRegistry& registry, std::int64_t now_ms);

// Ends the task as failed if the owner leaves without ending it (an exception
// or an early return), so no task stays "running" for ever.
class TaskGuard {
 public:
  explicit TaskGuard(TaskHandle t) : t_(std::move(t)) {}
  ~TaskGuard();
  TaskGuard(const TaskGuard&) = delete;
  TaskGuard& operator=(const TaskGuard&) = delete;
  const TaskHandle& handle() const { return t_; }

 private:
  TaskHandle t_;
};

// Starts the task, then runs `work` under it on a runtime worker. The task is
// registered, and its first event sent, before this returns: a command that
// replies after it names a task that everything already sees (the runner's
// --wait-tasks waits for it). The task fails if the work leaves it running,
// or never runs because the runtime has stopped.
TaskHandle spawn_task(TaskRegistry& registry, std::string kind, std::string title,
                      std::optional<std::string> instance_id,
                      std::function<void(const TaskHandle&)> work);

// Finishes or fails the task from a result, and passes the result on.
template <class T>
Result<T> end_task(const TaskHandle& t, Result<T> r) {
  if (r)
    finish_task(t);
  else
    fail_task(t, r.error());
  return r;
}

}  // namespace quarn
