#pragma once
// The install planner: which Modrinth files installing some projects into an
// instance would bring, what they replace, and what the player must be told
// first. It follows required dependencies breadth-first, knows installed
// content by project id from the content index alone, and writes nothing.

#include <optional>
#include <string>
#include <vector>

#include "content/install_plan.hpp"
#include "instances/record.hpp"
#include "modrinth/records.hpp"
#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct Core;

// One project the player asks for, as an object or as an array in this
// order (title may be left off there).
struct PlanRequest {
  std::string project_id;  // a Modrinth project id or slug
  std::optional<std::string> version_id;
  std::string project_type;  // "mod", "resourcepack" or "shader"
  std::optional<std::string> title;
};

// Found by the toolkit; projectId and projectType required.
json::ReadResult<PlanRequest> read_node(const json::Node& n, json::Road road,
                                        std::type_identity<PlanRequest>);
std::string ts_node(json::TsSink& ts, std::type_identity<PlanRequest>);

// One entry of the walk's queue.
struct PlanItem {
  std::string project_id;  // id or slug
  std::string project_type;
  std::optional<std::string> version_id;
  std::optional<std::string> title;
  std::string reason;  // "requested" or "dependency"
  std::optional<std::string> required_by;
};

struct PickedVersion {
  MrVersion version;
  bool release = false;
};

// The first version whose type is exactly "release", flagged so; else the
// first version unflagged; none for an empty list.
std::optional<PickedVersion> pick_release_version(const std::vector<MrVersion>& versions);

// Only a failed version listing fails the run; every other trouble becomes
// a sentence in the plan.
Result<InstallPlan> plan_content(const Core& core, const Instance& instance,
                                 std::vector<PlanRequest> requests);

}  // namespace quarn
