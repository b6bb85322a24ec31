/*
 * Turns the small records of a version document into JSON and back, with one table per record
 * tying each key to a member. Every read_node hands its table to json::read_record together with a
 * fresh record to fill, and the matching write_node hands the same table to json::write_record. A
 * member missing from its table is therefore neither read nor written, so a new member needs an
 * entry there as well as in the struct.
 */
#include "minecraft/install/version_records.hpp"

namespace quarn {

using json::Field;
using json::Node;
using json::Road;

namespace {

// No entry carries the true flag that other tables put on their non-optional members. An absent
// sha1 or size stays recognisable as nullopt, but an absent url looks the same as an empty one.
const std::vector<Field<FileRef>>& file_ref_fields() {
  // A function-local static is built once, on the first call, even with several threads, so
  // handing out a reference is enough.
  static const std::vector<Field<FileRef>> fields{
      json::field("sha1", &FileRef::sha1),
      json::field("size", &FileRef::size),
      json::field("url", &FileRef::url),
  };
  return fields;
}

const std::vector<Field<AssetIndexRef>>& asset_index_fields() {
  static const std::vector<Field<AssetIndexRef>> fields{
      json::field("id", &AssetIndexRef::id, true),
      json::field("sha1", &AssetIndexRef::sha1, true),
      json::field("size", &AssetIndexRef::size, true),
      json::field("totalSize", &AssetIndexRef::total_size),
      json::field("url", &AssetIndexRef::url, true),
  };
  return fields;
}

// The flag is on majorVersion alone. The launch command falls back to Java 8 only when the whole
// record is absent.
const std::vector<Field<JavaVersion>>& java_version_fields() {
  static const std::vector<Field<JavaVersion>> fields{
      json::field("component", &JavaVersion::component),
      json::field("majorVersion", &JavaVersion::major_version, true),
  };
  return fields;
}

// The id is also a file name: the launch command looks for the configuration under
// assets/log_configs by it.
const std::vector<Field<LoggingFile>>& logging_file_fields() {
  static const std::vector<Field<LoggingFile>> fields{
      json::field("id", &LoggingFile::id, true),
      json::field("sha1", &LoggingFile::sha1, true),
      json::field("size", &LoggingFile::size, true),
      json::field("url", &LoggingFile::url, true),
  };
  return fields;
}

const std::vector<Field<LoggingClient>>& logging_client_fields() {
  static const std::vector<Field<LoggingClient>> fields{
      json::field("argument", &LoggingClient::argument, true),
      json::field("file", &LoggingClient::file, true),
  };
  return fields;
}

const std::vector<Field<Logging>>& logging_fields() {
  static const std::vector<Field<Logging>> fields{
      json::field("client", &Logging::client),
  };
  return fields;
}

}  // namespace

// The type_identity argument carries no data. It picks the overload, since functions cannot differ
// by return type alone.
json::ReadResult<FileRef> read_node(const Node& n, Road road, std::type_identity<FileRef>) {
  return json::read_record(n, road, "struct FileRef", FileRef{}, file_ref_fields());
}

void write_node(json::Writer& w, const FileRef& v) {
  json::write_record(w, v, file_ref_fields());
}

json::ReadResult<AssetIndexRef> read_node(const Node& n, Road road,
                                          std::type_identity<AssetIndexRef>) {
  return json::read_record(n, road, "struct AssetIndexRef", AssetIndexRef{}, asset_index_fields());
}

void write_node(json::Writer& w, const AssetIndexRef& v) {
  json::write_record(w, v, asset_index_fields());
}

json::ReadResult<JavaVersion> read_node(const Node& n, Road road, std::type_identity<JavaVersion>) {
  return json::read_record(n, road, "struct JavaVersion", JavaVersion{}, java_version_fields());
}

void write_node(json::Writer& w, const JavaVersion& v) {
  json::write_record(w, v, java_version_fields());
}

json::ReadResult<LoggingFile> read_node(const Node& n, Road road, std::type_identity<LoggingFile>) {
  return json::read_record(n, road, "struct LoggingFile", LoggingFile{}, logging_file_fields());
}

void write_node(json::Writer& w, const LoggingFile& v) {
  json::write_record(w, v, logging_file_fields());
}

json::ReadResult<LoggingClient> read_node(const Node& n, Road road,
                                          std::type_identity<LoggingClient>) {
  return json::read_record(n, road, "struct LoggingClient", LoggingClient{},
                           logging_client_fields());
}

void write_node(json::Writer& w, const LoggingClient& v) {
  json::write_record(w, v, logging_client_fields());
}

json::ReadResult<Logging> read_node(const Node& n, Road road, std::type_identity<Logging>) {
  return json::read_record(n, road, "struct Logging", Logging{}, logging_fields());
}

void write_node(json::Writer& w, const Logging& v) {
  json::write_record(w, v, logging_fields());
}

}  // namespace quarn
