/*
 * Maps ContentEntry to and from JSON and describes it in TypeScript. Reading, writing and the type
 * all go through the one table in entry_fields, so a name changed there changes in all three.
 */
#include "content/content_entry.hpp"

namespace quarn {

namespace {

// A member added to ContentEntry needs a line here, or it is lost at the next save and load. The
// names are those already stored in content.json; renaming one makes older files read that member
// as its default.
const std::vector<json::Field<ContentEntry>>& entry_fields() {
  static const std::vector<json::Field<ContentEntry>> fields{
      json::field("projectId", &ContentEntry::project_id),
      json::field("versionId", &ContentEntry::version_id),
      json::field("title", &ContentEntry::title),
      json::field("versionNumber", &ContentEntry::version_number),
      json::field("iconUrl", &ContentEntry::icon_url),
      json::field("localIcon", &ContentEntry::local_icon),
      json::field("sha1", &ContentEntry::sha1),
      json::field("sha512", &ContentEntry::sha512),
      json::field("size", &ContentEntry::size),
      json::field("url", &ContentEntry::url),
      json::typed(json::field("projectType", &ContentEntry::project_type),
                  json::ts_named("ProjectType", json::ts_literals_of(kProjectTypes))),
      json::typed(json::field("source", &ContentEntry::source),
                  json::ts_literals_of(kContentSources)),
      json::field("installedAt", &ContentEntry::installed_at),
      json::omit_absent(json::field("projectRead", &ContentEntry::project_read)),
  };
  return fields;
}

}  // namespace

// Starts from a default ContentEntry, which supplies the values of missing keys: a record without
// "size" reads as 0.
json::ReadResult<ContentEntry> read_node(const json::Node& n, json::Road road,
                                         std::type_identity<ContentEntry>) {
  return json::read_record(n, road, "struct ContentEntry", ContentEntry{}, entry_fields());
}

void write_node(json::Writer& w, const ContentEntry& e) {
  json::write_record(w, e, entry_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<ContentEntry>) {
  return json::ts_record(ts, "ContentEntry", entry_fields());
}

}  // namespace quarn
