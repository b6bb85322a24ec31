/*
 * Works out an install plan by walking a queue of projects. plan_content makes a Planner, whose
 * constructor indexes the installed content by project id; run queues the requests, and take_up
 * handles one project at a time: it picks a version, adds a planned file or a sentence, and queues
 * the required dependencies behind what already waits. When the queue is empty, finish replaces
 * provisional names with project titles and turns noted incompatibilities into conflicts, which
 * has to come last because it needs the complete list of files.
 */
#include "content/planner.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "content/content_index.hpp"
#include "modrinth/client.hpp"
#include "modrinth/loaders_for.hpp"
#include "state/core.hpp"

namespace quarn {

namespace {

const std::vector<json::Field<PlanRequest>>& request_fields() {
  static const std::vector<json::Field<PlanRequest>> fields{
      json::field("projectId", &PlanRequest::project_id, true),
      json::field("versionId", &PlanRequest::version_id),
      json::field("projectType", &PlanRequest::project_type, true),
      json::field("title", &PlanRequest::title),
  };
  return fields;
}

std::string loader_name(const std::string& loader) {
  if (loader == "fabric") return "Fabric";
  if (loader == "quilt") return "Quilt";
  if (loader == "forge") return "Forge";
  if (loader == "neoforge") return "NeoForge";
  return loader;
}

bool contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

struct Installed {
  std::string key;
  ContentEntry entry;
};

// One planning run's working state.
class Planner {
 public:
  Planner(const Core& core, const Instance& instance) : core_(core), instance_(instance) {
    // Entries without a project id are left out, since the lookups here go by that id. When two
    // files belong to one project, the one loaded last is kept.
    for (auto& [key, entry] : load_content_index(core, instance.id))
      if (entry.project_id) installed_[*entry.project_id] = Installed{key, entry};
    plan_.instance_id = instance.id;
  }

  // The plan is moved out at the end, so a Planner serves one run. An error from take_up ends the
  // run, and the plan made so far is lost.
  Result<InstallPlan> run(std::vector<PlanRequest> requests) {
    for (auto& r : requests)
      queue_.push_back(PlanItem{std::move(r.project_id), std::move(r.project_type),
                                std::move(r.version_id), std::move(r.title), "requested",
                                std::nullopt});
    while (!queue_.empty()) {
      PlanItem item = std::move(queue_.front());
      queue_.pop_front();
      TRY(take_up(item));
    }
    finish();
    return std::move(plan_);
  }

 private:
  Status take_up(const PlanItem& item) {
    // Marked before any work, so two mods that require each other end the walk here instead of
    // queueing one another forever.
    if (!handled_.insert(item.project_id).second) return {};
    const std::string name = item.title.value_or(item.project_id);
    const bool is_mod = item.project_type == "mod";
    if (is_mod && instance_.loader == "vanilla") {
      plan_.skipped.push_back(fmt::format(
          "{}: mods need a mod loader. Create a Fabric or NeoForge instance, or change this "
          "instance's loader.",
          name));
      return {};
    }
    const bool dependency = item.reason == "dependency";
    if (dependency && installed_.contains(item.project_id)) return {};
    const auto loaders = modrinth_loaders_for(item.project_type, instance_.loader);
    auto picked = TRY(choose_version(item, name, loaders));
    if (!picked) {
      no_version(item, name);
      return {};
    }
    const MrVersion& v = picked->version;
    // A request may give a slug and a dependency the project's id, so the two pass the check at
    // the top as different texts. The version's project id shows that they are the same; marking
    // it below also stops later items that use the id.
    if (std::any_of(plan_.files.begin(), plan_.files.end(),
                    [&](const PlannedFile& f) { return f.project_id == v.project_id; }))
      return {};
    handled_.insert(v.project_id);
    auto installed = installed_.find(v.project_id);
    if (dependency && installed != installed_.end()) return {};
    if (!picked->release)
      plan_.warnings.push_back(
          fmt::format("{}: only beta/alpha versions are available ({}).", name, v.version_number));
    std::optional<std::string> replaced;
    if (installed != installed_.end()) {
      const ContentEntry& entry = installed->second.entry;
      // This returns before follow_dependencies, so the dependencies of an up-to-date project are
      // not looked at.
      if (entry.version_id == v.id) {
        plan_.skipped.push_back(
            fmt::format("{} is already installed and up to date.", entry.title));
        return {};
      }
      replaced = installed->second.key;
    }
    auto file =
        std::find_if(v.files.begin(), v.files.end(), [](const MrFile& f) { return f.primary; });
    if (file == v.files.end()) file = v.files.begin();
    if (file == v.files.end()) {
      plan_.skipped.push_back(fmt::format("{} has no downloadable file.", name));
      return {};
    }
    follow_dependencies(v, name);
    auto hash = [&](const char* algorithm) -> std::optional<std::string> {
      auto it = file->hashes.find(algorithm);
      if (it == file->hashes.end()) return std::nullopt;
      return it->second;
    };
    PlannedFile planned;
    planned.project_id = v.project_id;
    planned.version_id = v.id;
    planned.title = name;
    planned.version_number = v.version_number;
    planned.file_name = file->filename;
    planned.url = file->url;
    planned.sha1 = hash("sha1");
    planned.sha512 = hash("sha512");
    planned.size = file->size;
    planned.project_type = item.project_type;
    // Dependencies with an installed file have returned above, so a replaced file here belongs to
    // a request, and its reason becomes "update".
    planned.reason = replaced && item.reason == "requested" ? "update" : item.reason;
    planned.required_by = item.required_by;
    planned.replaces = std::move(replaced);
    plan_.files.push_back(std::move(planned));
    return {};
  }

  Result<std::optional<PickedVersion>> choose_version(const PlanItem& item, const std::string& name,
                                                      const std::vector<std::string>& loaders) {
    const bool is_mod = item.project_type == "mod";
    // A version asked for by id is taken as it is: release is set so that no beta warning follows,
    // and a failed fetch counts as no version instead of failing the run.
    if (item.version_id) {
      auto v = get_version(core_, *item.version_id);
      if (!v) return std::optional<PickedVersion>{};
      if (is_mod && !contains(v->game_versions, instance_.game_version))
        plan_.warnings.push_back(fmt::format("{} {} isn't marked as compatible with Minecraft {}.",
                                             name, v->version_number, instance_.game_version));
      return std::optional<PickedVersion>{PickedVersion{std::move(*v), true}};
    }
    auto listed =
        TRY(list_project_versions(core_, item.project_id, loaders, instance_.game_version));
    // Only content other than mods goes on to a listing without loader and game version; for a mod
    // an empty list means no version.
    if (!listed.empty() || is_mod) return pick_release_version(listed);
    auto any = TRY(list_project_versions(core_, item.project_id, std::nullopt, std::nullopt));
    auto picked = pick_release_version(any);
    if (picked)
      plan_.warnings.push_back(
          fmt::format("{} isn't marked for Minecraft {}; installing its latest version anyway.",
                      name, instance_.game_version));
    return picked;
  }

  void no_version(const PlanItem& item, const std::string& name) {
    const std::string target =
        item.project_type == "mod" ? loader_name(instance_.loader) : std::string("this");
    std::string sentence = fmt::format("{} has no version for {} on Minecraft {}.", name, target,
                                       instance_.game_version);
    if (!item.required_by) {
      plan_.skipped.push_back(std::move(sentence));
      return;
    }
    // The name is cut from the front so that it isn't said twice. With "Lib" required by "Main",
    // "Lib has no version for Fabric on Minecraft 1.21." becomes "Main needs Lib, but has no
    // version for Fabric on Minecraft 1.21." rest is a view into sentence, which must stay
    // unchanged until the text is formatted.
    const std::string repeated = name + " ";
    std::string_view rest = sentence;
    while (rest.starts_with(repeated)) rest.remove_prefix(repeated.size());
    plan_.conflicts.push_back(fmt::format("{} needs {}, but {}", *item.required_by, name, rest));
  }

  void follow_dependencies(const MrVersion& v, const std::string& name) {
    for (const MrDependency& d : v.dependencies) {
      if (d.dependency_type == "incompatible") {
        // The other project may still be waiting in the queue, so the pair is kept until finish
        // can see the whole plan.
        if (d.project_id) notes_.emplace_back(name, *d.project_id);
        continue;
      }
      if (d.dependency_type != "required") continue;
      std::optional<std::string> project = d.project_id;
      // A dependency may name only a version; its project is then taken from that version. If the
      // fetch fails, it is reported like an external file.
      if (!project && d.version_id) {
        if (auto known = get_version(core_, *d.version_id)) project = known->project_id;
      }
      if (!project) {
        plan_.warnings.push_back(
            fmt::format("{} needs {}, which isn't on Modrinth. Install it manually.", name,
                        d.file_name.value_or("an external file")));
        continue;
      }
      queue_.push_back(
          PlanItem{std::move(*project), "mod", d.version_id, std::nullopt, "dependency", name});
    }
  }

  void finish() {
    std::vector<std::string> ids;
    for (const auto& f : plan_.files) ids.push_back(f.project_id);
    std::unordered_map<std::string, std::string> titles;
    // If the projects can't be fetched, the titles given in the requests, or the project ids used
    // in their place, remain.
    if (auto projects = fetch_projects(core_, ids)) {
      for (const MrProject& p : *projects) {
        titles[p.id] = p.title;
        for (auto& f : plan_.files)
          if (f.project_id == p.id) {
            f.title = p.title;
            f.icon_url = p.icon_url;
          }
      }
    }
    // required_by holds the name take_up used. When that was a project id of a planned file, it is
    // found here and becomes a title; a name that isn't a key of this map stays.
    for (auto& f : plan_.files)
      if (f.required_by)
        if (auto it = titles.find(*f.required_by); it != titles.end()) f.required_by = it->second;
    for (const auto& [declaring, other] : notes_) {
      std::optional<std::string> other_name;
      // A conflict is told only when the other project is installed or planned.
      if (auto it = installed_.find(other); it != installed_.end()) {
        other_name = it->second.entry.title;
      } else {
        auto f = std::find_if(plan_.files.begin(), plan_.files.end(),
                              [&](const PlannedFile& p) { return p.project_id == other; });
        if (f != plan_.files.end()) other_name = f->title;
      }
      if (!other_name) continue;
      auto it = titles.find(declaring);
      plan_.conflicts.push_back(fmt::format("{} is marked as incompatible with {}.",
                                            it != titles.end() ? it->second : declaring,
                                            *other_name));
    }
  }

  // Both are references, so core and instance must outlive the Planner; plan_content keeps it
  // within one call.
  const Core& core_;
  const Instance& instance_;
  InstallPlan plan_;
  std::deque<PlanItem> queue_;
  std::unordered_set<std::string> handled_;
  std::unordered_map<std::string, Installed> installed_;
  std::vector<std::pair<std::string, std::string>> notes_;  // (declaring name, other id)
};

}  // namespace

std::string ts_node(json::TsSink& ts, std::type_identity<PlanRequest>) {
  return json::ts_read_record(ts, "PlanRequest", request_fields());
}

json::ReadResult<PlanRequest> read_node(const json::Node& n, json::Road road,
                                        std::type_identity<PlanRequest>) {
  return json::read_record(n, road, "struct PlanRequest", PlanRequest{}, request_fields());
}

std::optional<PickedVersion> pick_release_version(const std::vector<MrVersion>& versions) {
  if (versions.empty()) return std::nullopt;
  // Beta 3, release 2, release 1 gives release 2, flagged; beta 3, alpha 2 gives beta 3,
  // unflagged, which take_up turns into a warning. The list's order decides: no version numbers
  // are compared.
  for (const MrVersion& v : versions)
    if (v.version_type == "release") return PickedVersion{clone_mr_version(v), true};
  return PickedVersion{clone_mr_version(versions.front()), false};
}

Result<InstallPlan> plan_content(const Core& core, const Instance& instance,
                                 std::vector<PlanRequest> requests) {
  Planner planner(core, instance);
  return planner.run(std::move(requests));
}

}  // namespace quarn
