/*
 * Ties the plan and its planned files to the JSON toolkit. Each of the two types has one static
 * table of fields, which reading, writing and the type description share, so a member renamed or
 * added in a table changes in all three at once. The plan's files member leads the toolkit back to
 * PlannedFile's own functions here, so one call reads or writes a whole plan.
 */
#include "content/install_plan.hpp"

namespace quarn {

namespace {

// The last argument, true, marks a member that reading requires; the five rows without it match
// the optional fields of the struct. The table is built on the first call and shared afterwards,
// so it must stay free of per-call state.
const std::vector<json::Field<PlannedFile>>& planned_file_fields() {
  static const std::vector<json::Field<PlannedFile>> fields{
      json::field("projectId", &PlannedFile::project_id, true),
      json::field("versionId", &PlannedFile::version_id, true),
      json::field("title", &PlannedFile::title, true),
      json::field("iconUrl", &PlannedFile::icon_url),
      json::field("versionNumber", &PlannedFile::version_number, true),
      json::field("fileName", &PlannedFile::file_name, true),
      json::field("url", &PlannedFile::url, true),
      json::field("sha1", &PlannedFile::sha1),
      json::field("sha512", &PlannedFile::sha512),
      json::field("size", &PlannedFile::size, true),
      json::field("projectType", &PlannedFile::project_type, true),
      json::typed(json::field("reason", &PlannedFile::reason, true),
                  json::ts_literals({"requested", "dependency", "update"})),
      json::field("requiredBy", &PlannedFile::required_by),
      json::field("replaces", &PlannedFile::replaces),
  };
  return fields;
}

// Each list is required even when it is empty: a plan without warnings has to carry an empty
// array, not leave the member out.
const std::vector<json::Field<InstallPlan>>& plan_fields() {
  static const std::vector<json::Field<InstallPlan>> fields{
      json::field("instanceId", &InstallPlan::instance_id, true),
      json::field("files", &InstallPlan::files, true),
      json::field("warnings", &InstallPlan::warnings, true),
      json::field("conflicts", &InstallPlan::conflicts, true),
      json::field("skipped", &InstallPlan::skipped, true),
  };
  return fields;
}

}  // namespace

json::ReadResult<PlannedFile> read_node(const json::Node& n, json::Road road,
                                        std::type_identity<PlannedFile>) {
  return json::read_record(n, road, "struct PlannedFile", PlannedFile{}, planned_file_fields());
}

json::ReadResult<InstallPlan> read_node(const json::Node& n, json::Road road,
                                        std::type_identity<InstallPlan>) {
  return json::read_record(n, road, "struct InstallPlan", InstallPlan{}, plan_fields());
}

void write_node(json::Writer& w, const PlannedFile& f) {
  json::write_record(w, f, planned_file_fields());
}

void write_node(json::Writer& w, const InstallPlan& p) {
  json::write_record(w, p, plan_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<PlannedFile>) {
  return json::ts_record(ts, "PlannedFile", planned_file_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<InstallPlan>) {
  return json::ts_record(ts, "InstallPlan", plan_fields());
}

}  // namespace quarn
