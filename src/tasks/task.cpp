/*
 * Carries a background task from start to end and reports it as snapshots. Starting one registers
 * it, sends a first event and starts a ticker; the work then moves atomic counters, which the
 * ticker turns into a speed and, when something changed, an event. A new stage sends its event at
 * once. The end sets the outcome and sends the last event under the last_event_sent lock, which
 * ticks and stage events take too. Cancelling only raises a flag, so the work must look at it and
 * end the task itself.
 */
#include "tasks/task.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <thread>

#include "platform/random.hpp"
#include "util/clock.hpp"
#include "util/json.hpp"

namespace quarn {

namespace {

constexpr std::int64_t kPruneAgeMs = 600'000;

// Emits the task's current snapshot, whatever changed so far travelling with
// it, unless the task's last event has gone out already.
void emit_snapshot(const AppHandle& app, Task& task) {
  task.last_event_sent.with_locked([&](bool sent) {
    if (sent) return;
    // Cleared before the snapshot is read: a count landing in between marks the task again and
    // costs one more event at worst. Cleared afterwards, it could wipe the mark of a change the
    // snapshot missed.
    task.dirty.store(false);
    (void)emit_task_update(app, task_snapshot(task));
  });
}

void emit_now(const TaskHandle& t) {
  emit_snapshot(t.app_handle, *t.task);
}

// The end and its event are one step: nothing can see the task ended before
// that event is sent (the runner's --wait-tasks would exit before it), and
// no tick taken meanwhile can follow it.
void end_with(const TaskHandle& t, std::string state, std::optional<std::string> error) {
  Task& task = *t.task;
  task.last_event_sent.with_locked([&](bool& sent) {
    if (sent) return;
    task.outcome.replace(TaskOutcome{std::move(state), std::move(error)});
    task.dirty.store(false);
    (void)emit_task_update(t.app_handle, task_snapshot(task));
    // The result of the send is ignored, so a task whose last event was refused still counts as
    // finished and any_unfinished does not wait on it.
    sent = true;
  });
}

// Truncates toward zero; negatives and NaN give 0, values beyond the range
// the largest value.
std::uint64_t speed_to_u64(double v) {
  // Written as a negation because NaN fails every comparison; v <= 0 would let it through to the
  // cast, which is undefined for it.
  if (!(v > 0)) return 0;
  // The bound is 2^64, the first double the cast below could not hold.
  if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

// Wakes every 150 ms while the task runs, refreshes its speed and sends one
// event when something changed since the last one. It holds the task and the
// application handle until the first tick after the task ended.
void run_ticker(const std::shared_ptr<Task>& task, const AppHandle& app) {
  TaskSpeedMeter meter;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Looked at after the sleep, so a task that ends within its first 150 ms gets no tick. An end
    // that comes after this check is caught by the sent flag in emit_snapshot.
    if (!task->is_running()) return;
    meter.tick(*task, std::chrono::steady_clock::now());
    if (task->dirty.load()) emit_snapshot(app, *task);
  }
}

void start_ticker(std::shared_ptr<Task> task, AppHandle app) {
  auto job = [task, app] { run_ticker(task, app); };
  if (app.runtime) {
    app.runtime->spawn(std::move(job));
    return;
  }
  // Without a runtime the ticker gets a thread of its own, where an escaping exception would end
  // the process; hence the catch.
  std::thread([job] {
    try {
      job();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "quarn: a task ticker failed: %s\n", e.what());
    }
  }).detach();
}

}  // namespace

void TaskRegistry::add(std::shared_ptr<Task> task) {
  // A task with an id already held replaces the earlier one.
  tasks_.with_locked([&](auto& tasks) { tasks.insert_or_assign(task->id, std::move(task)); });
}

std::shared_ptr<Task> TaskRegistry::find(const std::string& id) const {
  return tasks_.with_locked([&](const auto& tasks) -> std::shared_ptr<Task> {
    auto it = tasks.find(id);
    return it == tasks.end() ? nullptr : it->second;
  });
}

std::vector<std::shared_ptr<Task>> TaskRegistry::all() const {
  return tasks_.with_locked([](const auto& tasks) {
    std::vector<std::shared_ptr<Task>> out;
    // The pointers are copied out so that callers can work on the tasks with the registry
    // unlocked, even if a prune drops them meanwhile.
    for (const auto& [id, task] : tasks) out.push_back(task);
    return out;
  });
}

bool TaskRegistry::any_unfinished() const {
  // Not under the registry's lock: a task's own lock may be held over the
  // sending of its event.
  for (const auto& task : all())
    if (!task->is_finished()) return true;
  return false;
}

void TaskRegistry::prune(const std::function<bool(const Task&)>& drop) {
  // `drop` runs with the registry locked, so it must be quick. The one used below takes a task's
  // outcome lock, not last_event_sent, which may be held over a send.
  tasks_.with_locked(
      [&](auto& tasks) { std::erase_if(tasks, [&](const auto& e) { return drop(*e.second); }); });
}

void TaskSpeedMeter::tick(Task& task, std::chrono::steady_clock::time_point now) {
  const std::uint64_t d = task.bytes_done.load();
  const double elapsed =
      now > last_time ? std::chrono::duration<double>(now - last_time).count() : 0.0;
  if (elapsed > 0) {
    // bytes_done can fall, through take_back_task_bytes or a new stage; such a tick counts as 0
    // instead of wrapping the unsigned difference.
    const double instant = static_cast<double>(d > last_bytes ? d - last_bytes : 0) / elapsed;
    // From zero the new sample counts whole, otherwise a fifth. With smoothed at 1000, 450 bytes
    // in 0.15 s are an instant 3000, giving 0.2 * 3000 + 0.8 * 1000 = 1400.
    smoothed = smoothed == 0.0 ? instant : 0.2 * instant + 0.8 * smoothed;
    task.bytes_per_sec.store(speed_to_u64(smoothed));
  }
  last_bytes = d;
  last_time = now;
}

TaskHandle start_task(TaskRegistry& registry, std::string kind, std::string title,
                      std::optional<std::string> instance_id) {
  auto task = std::make_shared<Task>();
  task->id = uuid_v4();
  task->kind = std::move(kind);
  task->title = std::move(title);
  task->instance_id = std::move(instance_id);
  task->started_at = unix_time_ms();
  // Registered before the first event, so whoever hears of the id can already find the task.
  registry.add(task);
  TaskHandle handle{registry.app(), task};
  emit_now(handle);
  start_ticker(task, registry.app());
  return handle;
}

void set_task_stage(const TaskHandle& t, std::string stage, bool determinate) {
  Task& task = *t.task;
  task.stage.replace(std::move(stage));
  task.determinate.store(determinate);
  // The counts belong to one stage, so progress is empty again until new totals are set. A tick
  // between these stores may show a mixture; the event sent after them shows the new stage whole.
  task.files_done.store(0);
  task.files_total.store(0);
  task.bytes_done.store(0);
  task.bytes_total.store(0);
  task.bytes_per_sec.store(0);
  emit_now(t);
}

void set_task_totals(const TaskHandle& t, std::uint64_t files, std::uint64_t bytes) {
  t.task->files_total.store(files);
  t.task->bytes_total.store(bytes);
  t.task->dirty.store(true);
}

void add_task_bytes(const TaskHandle& t, std::uint64_t n) {
  t.task->bytes_done.fetch_add(n, std::memory_order_relaxed);
  // The release store comes after the count, so a ticker that reads true here also sees the bytes
  // added before it.
  t.task->dirty.store(true, std::memory_order_release);
}

void take_back_task_bytes(const TaskHandle& t, std::uint64_t n) {
  auto& done = t.task->bytes_done;
  std::uint64_t cur = done.load();
  // A failed exchange reloads cur, so the subtraction is redone on the fresh count. It stops at
  // zero: taking 50 back from 30 leaves 0.
  while (!done.compare_exchange_weak(cur, cur > n ? cur - n : 0)) {
  }
}

void count_task_file(const TaskHandle& t) {
  t.task->files_done.fetch_add(1, std::memory_order_relaxed);
  t.task->dirty.store(true, std::memory_order_release);
}

bool is_task_cancelled(const TaskHandle& t) {
  return t.task->cancelled.load();
}

void fail_task(const TaskHandle& t, const Error& e) {
  // A cancelled task carries the error's text as well.
  end_with(t, e.is_cancelled() ? "cancelled" : "failed", e.display());
}

void finish_task(const TaskHandle& t) {
  end_with(t, "done", std::nullopt);
}

void request_task_cancel(TaskRegistry& registry, const std::string& id) {
  // An id not held, such as that of a pruned task, is ignored.
  if (auto task = registry.find(id)) task->cancelled.store(true);
}

TaskInfo task_snapshot(const Task& task) {
  TaskInfo info;
  info.files_done = task.files_done.load();
  info.files_total = task.files_total.load();
  info.bytes_done = task.bytes_done.load();
  info.bytes_total = task.bytes_total.load();
  info.bytes_per_sec = task.bytes_per_sec.load();
  const bool determinate = task.determinate.load();

  if (determinate) {
    // Bytes decide when their total is known, files otherwise: 30 of 120 bytes give 0.25. With
    // both totals 0 the progress stays empty. The cap is there because the counts may pass their
    // totals.
    if (info.bytes_total > 0)
      info.progress = std::min(
          1.0, static_cast<double>(info.bytes_done) / static_cast<double>(info.bytes_total));
    else if (info.files_total > 0)
      info.progress = std::min(
          1.0, static_cast<double>(info.files_done) / static_cast<double>(info.files_total));
    // The first test keeps the unsigned subtraction from wrapping, the second avoids dividing by
    // zero. 1000 bytes left at 300 a second give 3, rounded down.
    if (info.bytes_done < info.bytes_total && info.bytes_per_sec > 0)
      info.eta_secs = (info.bytes_total - info.bytes_done) / info.bytes_per_sec;
  }

  // Copied in one step, so the state and the error belong together.
  TaskOutcome outcome = task.outcome.copy();
  info.state = std::move(outcome.state);
  info.error = std::move(outcome.error);
  info.id = task.id;
  info.kind = task.kind;
  info.title = task.title;
  info.instance_id = task.instance_id;
  info.started_at = task.started_at;
  info.stage = task.stage.copy();
  return info;
}

namespace {

// One table feeds both the JSON writer and the TypeScript record, so a field added here reaches
// both.
const std::vector<json::Field<TaskInfo>>& task_info_fields() {
  // Never destroyed: a background thread may still write one while the process exits.
  static const auto& fields = *new std::vector<json::Field<TaskInfo>>{
      json::field("id", &TaskInfo::id),
      json::field("kind", &TaskInfo::kind),
      json::field("title", &TaskInfo::title),
      json::field("stage", &TaskInfo::stage),
      json::field("instanceId", &TaskInfo::instance_id),
      json::field("progress", &TaskInfo::progress),
      json::field("filesDone", &TaskInfo::files_done),
      json::field("filesTotal", &TaskInfo::files_total),
      json::field("bytesDone", &TaskInfo::bytes_done),
      json::field("bytesTotal", &TaskInfo::bytes_total),
      json::field("bytesPerSec", &TaskInfo::bytes_per_sec),
      json::field("etaSecs", &TaskInfo::eta_secs),
      json::typed(json::field("state", &TaskInfo::state),
                  json::ts_named("TaskState", json::ts_literals_of(kTaskStates))),
      json::field("error", &TaskInfo::error),
      json::field("startedAt", &TaskInfo::started_at),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const TaskInfo& info) {
  json::write_record(w, info, task_info_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<TaskInfo>) {
  return json::ts_record(ts, "TaskInfo", task_info_fields());
}

Status emit_task_update(const AppHandle& app, const TaskInfo& info) {
  return app.emit(kTaskUpdate, info);
}

std::vector<TaskInfo> list_and_prune_tasks(TaskRegistry& registry, std::int64_t now_ms) {
  const std::int64_t cutoff = now_ms - kPruneAgeMs;
  // Age counts from the start, not the end: a task that ran for 11 minutes may go as soon as it
  // has ended. At 1,000,000 the cutoff is 400,000, and an ended task started exactly then is
  // dropped.
  registry.prune([&](const Task& task) { return !task.is_running() && task.started_at <= cutoff; });
  std::vector<TaskInfo> out;
  for (const auto& task : registry.all()) out.push_back(task_snapshot(*task));
  // Stable, so tasks started in the same millisecond keep the registry's order by id.
  std::stable_sort(out.begin(), out.end(), [](const TaskInfo& a, const TaskInfo& b) {
    return a.started_at < b.started_at;
  });
  return out;
}

TaskHandle spawn_task(TaskRegistry& registry, std::string kind, std::string title,
                      std::optional<std::string> instance_id,
                      std::function<void(const TaskHandle&)> work) {
  TaskHandle handle =
      start_task(registry, std::move(kind), std::move(title), std::move(instance_id));
  // The job holds the guard: it goes when the job has run, or is dropped unrun.
  auto guard = std::make_shared<TaskGuard>(handle);
  // The guard is shared because std::function needs a copyable job and a TaskGuard cannot be
  // copied. The application handle must have a runtime here.
  handle.app_handle.runtime->spawn([guard, work = std::move(work)] { work(guard->handle()); });
  return handle;
}

TaskGuard::~TaskGuard() {
  if (!t_.task) return;
  try {
    // An end that slips in between the check and fail_task stands, since end_with keeps the first.
    if (t_.task->is_running()) fail_task(t_, Error::msg("The task stopped unexpectedly."));
  } catch (...) {
    // A destructor must not throw; the task then stays as it was.
  }
}

}  // namespace quarn
