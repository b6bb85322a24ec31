/*
 * Turns a confirmed plan into files on disk and entries in content.json, reporting through a task.
 * place_file first checks each planned file and derives its key and download; only when all have
 * passed does run_plan fetch them. Once the downloads succeed, record_plan moves replaced files to
 * the trash and writes the index under the content lock. The two entry points differ in who makes
 * the task and on which thread the work runs, and both end in carry_out_plan, which sends the
 * change event and then ends the task.
 */
#include "content/apply_plan.hpp"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/content_index.hpp"
#include "content/content_key.hpp"
#include "content/content_lock.hpp"
#include "content/trash.hpp"
#include "instances/store.hpp"
#include "net/download.hpp"
#include "state/core.hpp"
#include "state/downloader.hpp"
#include "tasks/task.hpp"
#include "util/clock.hpp"
#include "util/json.hpp"
#include "util/paths.hpp"

namespace quarn {

namespace {

// Sends content://changed once: explicitly before the task's end, or from
// the destructor when the worker leaves by a throw. Declared after the
// task's guard, so it is destroyed first and the event still precedes the
// task's last update.
class ChangedNotice {
 public:
  ChangedNotice(AppHandle app, std::string instance_id)
      : app_(std::move(app)), instance_id_(std::move(instance_id)) {}
  ~ChangedNotice() {
    try {
      send();
    } catch (...) {
      // A destructor must not throw; the task's end still follows.
    }
  }
  // A copy would carry its own sent_ flag and could send the event a second time.
  ChangedNotice(const ChangedNotice&) = delete;
  ChangedNotice& operator=(const ChangedNotice&) = delete;

  void send() {
    if (sent_) return;
    // Set before the emit, so that if the emit throws, the destructor does not try again.
    sent_ = true;
    (void)app_.emit(kContentChanged, ContentChanged{instance_id_});
  }

 private:
  AppHandle app_;
  std::string instance_id_;
  bool sent_ = false;
};

// Key and download are built together from the same folder and file name, so the index entry names
// the very file that was fetched.
struct PlacedFile {
  std::string key;
  DownloadItem item;
};

// Refuses ".." anywhere in the name, so "a..b.jar" fails too. split_content_key has the same rule;
// a name let through here but refused there would give an index key that no later command could
// resolve.
Status check_file_name_of(const PlannedFile& f) {
  const std::string_view name = f.file_name;
  const bool unsafe = name.find('/') != std::string_view::npos ||
                      name.find('\\') != std::string_view::npos ||
                      name.find("..") != std::string_view::npos || !is_one_file_name(name);
  if (unsafe) return fail(Error::msg(fmt::format("Refusing unsafe file name {}", f.file_name)));
  return ok();
}

// Only checks and builds, writing nothing to disk, so a refused file costs nothing. The folder
// comes from content_folder and not from the plan's own text: type "mod" with file "a.jar" gives
// the key "mods/a.jar" and the path mods/a.jar under the game folder.
Result<PlacedFile> place_file(const PlannedFile& f, const std::filesystem::path& game_dir,
                              const Endpoint& file_host) {
  auto folder = TRY(content_folder(f.project_type));
  TRY(check_file_name_of(f));
  TRY(check_download_address(f.url, file_host, f.title));
  PlacedFile placed;
  placed.key = fmt::format("{}/{}", folder, f.file_name);
  placed.item.url = f.url;
  placed.item.path = (game_dir / folder / f.file_name).string();
  // A size of 0 means the plan does not know it, so the item's size is left unset rather than
  // asking for an empty file. An absent or empty sha1 is likewise not passed on.
  if (f.size != 0) placed.item.size = f.size;
  if (f.sha1 && !f.sha1->empty()) placed.item.sha1 = *f.sha1;
  return placed;
}

// Copies what the plan knows of the file. local_icon and project_read are not set and stay absent.
ContentEntry entry_for(const PlannedFile& f, std::int64_t now_ms) {
  ContentEntry e;
  e.project_id = f.project_id;
  e.version_id = f.version_id;
  e.title = f.title;
  e.version_number = f.version_number;
  e.icon_url = f.icon_url;
  e.sha1 = f.sha1;
  e.sha512 = f.sha512;
  e.size = f.size;
  e.url = f.url;
  e.project_type = f.project_type;
  e.source = "modrinth";
  e.installed_at = now_ms;
  return e;
}

// The trash moves and the index update under one hold of the instance's
// content lock, so a scan or a trash command between them loses nothing.
Status record_plan(const Folders& folders, ContentLocks& locks, const Instance& instance,
                   const InstallPlan& plan, const std::vector<PlacedFile>& placed) {
  auto hold = hold_content_lock(locks, instance.id);
  // placed[i] must belong to plan.files[i]: run_plan fills it in plan order, one for each file,
  // and both loops here rely on that.
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const auto& replaces = plan.files[i].replaces;
    // The downloads are already in place by now. When an update keeps its file name, say
    // "mods/a.jar" replacing "mods/a.jar", the old key names the new file, and trashing it would
    // take away what was just fetched. A failed move is passed over, and the new files are still
    // recorded.
    if (replaces && *replaces != placed[i].key)
      (void)move_to_trash(folders, instance, *replaces, hold);
  }
  // Loaded after the trash moves, so that a change they make to the index is not overwritten by an
  // older copy.
  ContentIndex index = load_content_index(folders, instance.id);
  // Read once, so all files of one plan share the same install time.
  const std::int64_t now = unix_time_ms();
  for (std::size_t i = 0; i < plan.files.size(); ++i)
    index.insert_or_assign(placed[i].key, entry_for(plan.files[i], now));
  return save_content_index(folders, instance.id, index);
}

Status run_plan(const Core& core, ContentLocks& locks, const Instance& instance,
                const InstallPlan& plan, const TaskHandle& task) {
  set_task_stage(task, "Downloading", true);
  const auto game_dir = resolve_game_dir(core, instance);
  std::vector<PlacedFile> placed;
  std::vector<DownloadItem> items;
  placed.reserve(plan.files.size());
  items.reserve(plan.files.size());
  // A separate pass before the download call: one bad file returns from here with nothing fetched,
  // even when it is the last of the plan.
  for (const PlannedFile& f : plan.files) {
    auto one = TRY(place_file(f, game_dir, core.endpoints.modrinth_cdn));
    // Copied before the move on the next line, which empties `one`. record_plan later needs only
    // the keys from placed.
    items.push_back(one.item);
    placed.push_back(std::move(one));
  }
  // A failed or cancelled download returns here, so no old file is trashed and no entry is written
  // for a plan that did not arrive whole.
  TRY(download_files(downloader(core), task, std::move(items), true));
  set_task_stage(task, "Finishing", false);
  return record_plan(core, locks, instance, plan, placed);
}

std::string plan_title(const InstallPlan& plan) {
  if (plan.files.size() == 1) return fmt::format("Installing {}", plan.files.front().title);
  return fmt::format("Installing {} items", plan.files.size());
}

void carry_out_plan(const Core& core, ContentLocks& locks, const Instance& instance,
                    const InstallPlan& plan, const TaskHandle& task) {
  ChangedNotice notice(core.app_handle, instance.id);
  // A failure comes back as a value, not an early return, so the event is sent in either case and
  // the task ends with that result.
  Status done = run_plan(core, locks, instance, plan, task);
  notice.send();
  (void)end_task(task, std::move(done));
}

}  // namespace

void install_plan_worker(const Core& core, ContentLocks& locks, InstallPlan plan) {
  auto instance = load_instance(core, plan.instance_id);
  if (!instance) return;
  TaskHandle task = start_task(core.task_registry, "content", plan_title(plan), instance->id);
  TaskGuard guard(task);
  carry_out_plan(core, locks, *instance, plan, task);
}

void start_plan_install(std::shared_ptr<const Core> core, ContentLocks& locks, InstallPlan plan) {
  auto instance = load_instance(*core, plan.instance_id);
  if (!instance) return;
  // Taken before the call: its arguments may be made in any order, and the
  // work's takes the instance and the plan.
  std::string title = plan_title(plan);
  // Copied out because the lambda below moves the whole instance. The lambda owns its instance,
  // plan and share of core, as this call returns before the work is done; locks is held by
  // reference only and must outlive it.
  std::string id = instance->id;
  spawn_task(core->task_registry, "content", std::move(title), std::move(id),
             [core, &locks, instance = std::move(*instance), plan = std::move(plan)](
                 const TaskHandle& task) { carry_out_plan(*core, locks, instance, plan, task); });
}

namespace {

const std::vector<json::Field<ContentChanged>>& changed_fields() {
  // Never destroyed: a background thread may still write one while the process exits.
  static const auto& fields = *new std::vector<json::Field<ContentChanged>>{
      json::field("instanceId", &ContentChanged::instance_id),
  };
  return fields;
}

}  // namespace

// Uses the same field list as the TypeScript type below, so the two cannot drift apart.
void write_node(json::Writer& w, const ContentChanged& v) {
  json::write_record(w, v, changed_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<ContentChanged>) {
  return json::ts_record(ts, "ContentChanged", changed_fields());
}

}  // namespace quarn
