/*
 * Reads and writes library records as JSON. Each record type has one field table, shared by its
 * read_node and its write_node, so a key added there is handled in both directions. The records
 * nest: a library holds downloads, and those hold artifacts.
 */
#include "minecraft/install/library.hpp"

namespace quarn {

using json::Field;
using json::Node;
using json::Road;

namespace {

const std::vector<Field<Artifact>>& artifact_fields() {
  // Built on the first call and shared by later ones; being local to the function, it doesn't
  // depend on the initialisation order of other source files.
  static const std::vector<Field<Artifact>> fields{
      json::field("path", &Artifact::path),
      json::field("sha1", &Artifact::sha1),
      json::field("size", &Artifact::size),
      json::field("url", &Artifact::url),
  };
  return fields;
}

const std::vector<Field<LibraryDownloads>>& downloads_fields() {
  static const std::vector<Field<LibraryDownloads>> fields{
      json::field("artifact", &LibraryDownloads::artifact),
      json::field("classifiers", &LibraryDownloads::classifiers),
  };
  return fields;
}

const std::vector<Field<Library>>& library_fields() {
  // A new member of Library needs an entry here, or it is neither read nor written.
  static const std::vector<Field<Library>> fields{
      json::field("name", &Library::name, true), json::field("downloads", &Library::downloads),
      json::field("url", &Library::url),         json::field("rules", &Library::rules),
      json::field("natives", &Library::natives), json::field("extract", &Library::extract),
      json::field("sha1", &Library::sha1),       json::field("size", &Library::size),
  };
  return fields;
}

}  // namespace

json::ReadResult<Artifact> read_node(const Node& n, Road road, std::type_identity<Artifact>) {
  return json::read_record(n, road, "struct Artifact", Artifact{}, artifact_fields());
}

void write_node(json::Writer& w, const Artifact& a) {
  json::write_record(w, a, artifact_fields());
}

json::ReadResult<LibraryDownloads> read_node(const Node& n, Road road,
                                             std::type_identity<LibraryDownloads>) {
  return json::read_record(n, road, "struct LibraryDownloads", LibraryDownloads{},
                           downloads_fields());
}

void write_node(json::Writer& w, const LibraryDownloads& d) {
  json::write_record(w, d, downloads_fields());
}

json::ReadResult<Library> read_node(const Node& n, Road road, std::type_identity<Library>) {
  return json::read_record(n, road, "struct Library", Library{}, library_fields());
}

void write_node(json::Writer& w, const Library& lib) {
  // Omit covers the library's own members; the downloads and artifact records inside it have their
  // own write_node and keep their nulls.
  json::write_record(w, lib, library_fields(), json::Absent::Omit);
}

}  // namespace quarn
