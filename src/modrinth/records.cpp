/*
 * Describes each Modrinth record once, as a table tying JSON keys to struct members, and hands
 * that table to the JSON toolkit. Reading, writing and the TypeScript description of a record all
 * work from its one table, so a change there reaches all of them. Projects are only read here;
 * dependencies, files and versions are also written and described.
 */
#include "modrinth/records.hpp"

namespace quarn {

namespace {

// Keys without the trailing `true` may be missing: `description` then stays an empty string, while
// `slug` and `icon_url` stay unset.
const std::vector<json::Field<MrProject>>& project_fields() {
  static const std::vector<json::Field<MrProject>> fields{
      json::field("id", &MrProject::id, true),
      json::field("slug", &MrProject::slug),
      json::field("title", &MrProject::title, true),
      json::field("description", &MrProject::description),
      json::field("icon_url", &MrProject::icon_url),
      json::field("project_type", &MrProject::project_type, true),
  };
  return fields;
}

// Only the kind of dependency must be present, so code using a record has to cope with any of the
// three identifiers being unset.
const std::vector<json::Field<MrDependency>>& dependency_fields() {
  static const std::vector<json::Field<MrDependency>> fields{
      json::field("version_id", &MrDependency::version_id),
      json::field("project_id", &MrDependency::project_id),
      json::field("file_name", &MrDependency::file_name),
      json::field("dependency_type", &MrDependency::dependency_type, true),
  };
  return fields;
}

// `hashes` names its own reader and writer because its keys are data, not fixed member names, and
// its TypeScript type is spelled out for the same reason. A file without `size` reads as 0, so 0
// can also mean that no size was stated.
const std::vector<json::Field<MrFile>>& mr_file_fields() {
  static const std::vector<json::Field<MrFile>> fields{
      json::field("url", &MrFile::url, true),
      json::field("filename", &MrFile::filename, true),
      json::field("primary", &MrFile::primary),
      json::typed(
          json::field("hashes", &MrFile::hashes, json::read_text_map, json::write_text_map, true),
          "Record<string, string>"),
      json::field("size", &MrFile::size),
  };
  return fields;
}

// The order here is the order in which members are written. A version without `files` fails to
// read, while missing `loaders` or `dependencies` leave empty lists.
const std::vector<json::Field<MrVersion>>& version_fields() {
  static const std::vector<json::Field<MrVersion>> fields{
      json::field("id", &MrVersion::id, true),
      json::field("project_id", &MrVersion::project_id, true),
      json::field("name", &MrVersion::name, true),
      json::field("version_number", &MrVersion::version_number, true),
      json::field("game_versions", &MrVersion::game_versions),
      json::field("loaders", &MrVersion::loaders),
      json::field("version_type", &MrVersion::version_type),
      json::field("dependencies", &MrVersion::dependencies),
      json::field("files", &MrVersion::files, true),
      json::field("date_published", &MrVersion::date_published),
      json::field("downloads", &MrVersion::downloads),
  };
  return fields;
}

}  // namespace

// The unnamed type_identity argument carries no data: it selects the overload, since functions
// cannot be overloaded on their return type alone. The empty MrProject{} supplies the values that
// missing optional keys keep.
json::ReadResult<MrProject> read_node(const json::Node& n, json::Road road,
                                      std::type_identity<MrProject>) {
  return json::read_record(n, road, "struct MrProject", MrProject{}, project_fields());
}

json::ReadResult<MrDependency> read_node(const json::Node& n, json::Road road,
                                         std::type_identity<MrDependency>) {
  return json::read_record(n, road, "struct MrDependency", MrDependency{}, dependency_fields());
}

json::ReadResult<MrFile> read_node(const json::Node& n, json::Road road,
                                   std::type_identity<MrFile>) {
  return json::read_record(n, road, "struct MrFile", MrFile{}, mr_file_fields());
}

json::ReadResult<MrVersion> read_node(const json::Node& n, json::Road road,
                                      std::type_identity<MrVersion>) {
  return json::read_record(n, road, "struct MrVersion", MrVersion{}, version_fields());
}

// Unset identifiers go out as null, which the reader accepts for these members, so a written
// dependency can be read back.
void write_node(json::Writer& w, const MrDependency& d) {
  json::write_record(w, d, dependency_fields());
}

void write_node(json::Writer& w, const MrFile& f) {
  json::write_record(w, f, mr_file_fields());
}

void write_node(json::Writer& w, const MrVersion& v) {
  json::write_record(w, v, version_fields());
}

// As with reading, the tag argument picks the record, because there is no value to pass.
std::string ts_node(json::TsSink& ts, std::type_identity<MrDependency>) {
  return json::ts_record(ts, "MrDependency", dependency_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<MrFile>) {
  return json::ts_record(ts, "MrFile", mr_file_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<MrVersion>) {
  return json::ts_record(ts, "MrVersion", version_fields());
}

}  // namespace quarn
