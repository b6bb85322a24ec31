#include "minecraft/install/library.hpp"

#include "util/doc_read.hpp"

namespace quarn {

using json::Field;
using json::Node;
using json::Road;

namespace {

json::ReadResult<std::optional<json::Value>> read_extract(const Node& n, Road) {
  if (n.type == Node::Type::Null) return std::optional<json::Value>{};
  return std::optional<json::Value>{json::to_value(n)};
}

}  // namespace

json::ReadResult<Artifact> read_node(const Node& n, Road road, std::type_identity<Artifact>) {
  static const std::vector<Field<Artifact>> fields{
      json::field("path", &Artifact::path),
      json::field("sha1", &Artifact::sha1),
      json::field("size", &Artifact::size),
      json::field("url", &Artifact::url),
  };
  return json::read_record(n, road, "struct Artifact", Artifact{}, fields);
}

json::ReadResult<LibraryDownloads> read_node(const Node& n, Road road,
                                             std::type_identity<LibraryDownloads>) {
  static const std::vector<Field<LibraryDownloads>> fields{
      json::field("artifact", &LibraryDownloads::artifact),
      json::field("classifiers", &LibraryDownloads::classifiers, &read_opt_map<Artifact>),
  };
  return json::read_record(n, road, "struct LibraryDownloads", LibraryDownloads{}, fields);
}

json::ReadResult<Library> read_node(const Node& n, Road road, std::type_identity<Library>) {
  static const std::vector<Field<Library>> fields{
      json::field("name", &Library::name, true),
      json::field("downloads", &Library::downloads),
      json::field("url", &Library::url),
      json::field("rules", &Library::rules, &read_rules),
      json::field("natives", &Library::natives, &read_opt_map<std::string>),
      json::field("extract", &Library::extract, &read_extract),
      json::field("sha1", &Library::sha1),
      json::field("size", &Library::size),
  };
  return json::read_record(n, road, "struct Library", Library{}, fields);
}

json::ReadResult<std::vector<Library>> read_library(const Node& n, Road road) {
  return json::read_as<std::vector<Library>>(n, road);
}

Result<std::vector<Library>> libraries_from_value(const json::Value& value) {
  auto libs = read_library(json::from_value(value), Road::Value);
  if (!libs) return fail(doc_error(libs.error()));
  return std::move(*libs);
}

void write_opt_u64_field(json::Writer& w, std::string_view key,
                         const std::optional<std::uint64_t>& v) {
  w.key(key);
  if (v)
    w.value(*v);
  else
    w.null();
}

void write_artifact(json::Writer& w, const Artifact& a) {
  w.begin_object().member("path", a.path).member("sha1", a.sha1);
  write_opt_u64_field(w, "size", a.size);
  w.member("url", a.url).end_object();
}

namespace {

void write_library(json::Writer& w, const Library& lib) {
  w.begin_object().member("name", lib.name);
  if (lib.downloads) {
    w.key("downloads").begin_object().key("artifact");
    if (lib.downloads->artifact)
      write_artifact(w, *lib.downloads->artifact);
    else
      w.null();
    w.key("classifiers");
    if (lib.downloads->classifiers) {
      w.begin_object();
      for (const auto& [name, a] : *lib.downloads->classifiers) {
        w.key(name);
        write_artifact(w, a);
      }
      w.end_object();
    } else {
      w.null();
    }
    w.end_object();
  }
  if (lib.url) w.member("url", *lib.url);
  if (lib.rules) {
    w.key("rules");
    write_rules(w, *lib.rules);
  }
  if (lib.natives) {
    w.key("natives").begin_object();
    for (const auto& [os, classifier] : *lib.natives) w.member(os, classifier);
    w.end_object();
  }
  if (lib.extract) w.key("extract").value(*lib.extract);
  if (lib.sha1) w.member("sha1", *lib.sha1);
  if (lib.size) w.member("size", *lib.size);
  w.end_object();
}

}  // namespace

void write_libraries(json::Writer& w, const std::vector<Library>& libraries) {
  w.key("libraries").begin_array();
  for (const Library& lib : libraries) write_library(w, lib);
  w.end_array();
}

}  // namespace quarn
