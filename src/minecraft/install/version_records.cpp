#include "minecraft/install/version_records.hpp"

#include "util/doc_read.hpp"
#include "minecraft/install/library.hpp"

namespace quarn {

using json::Field;
using json::Node;
using json::Road;

json::ReadResult<FileRef> read_node(const Node& n, Road road, std::type_identity<FileRef>) {
  static const std::vector<Field<FileRef>> fields{
      json::field("sha1", &FileRef::sha1),
      json::field("size", &FileRef::size),
      json::field("url", &FileRef::url),
  };
  return json::read_record(n, road, "struct FileRef", FileRef{}, fields);
}

json::ReadResult<AssetIndexRef> read_node(const Node& n, Road road,
                                          std::type_identity<AssetIndexRef>) {
  static const std::vector<Field<AssetIndexRef>> fields{
      json::field("id", &AssetIndexRef::id, true),
      json::field("sha1", &AssetIndexRef::sha1, true),
      json::field("size", &AssetIndexRef::size, true),
      json::field("totalSize", &AssetIndexRef::total_size),
      json::field("url", &AssetIndexRef::url, true),
  };
  return json::read_record(n, road, "struct AssetIndexRef", AssetIndexRef{}, fields);
}

json::ReadResult<JavaVersion> read_node(const Node& n, Road road, std::type_identity<JavaVersion>) {
  static const std::vector<Field<JavaVersion>> fields{
      json::field("component", &JavaVersion::component),
      json::field("majorVersion", &JavaVersion::major_version, true),
  };
  return json::read_record(n, road, "struct JavaVersion", JavaVersion{}, fields);
}

json::ReadResult<LoggingFile> read_node(const Node& n, Road road, std::type_identity<LoggingFile>) {
  static const std::vector<Field<LoggingFile>> fields{
      json::field("id", &LoggingFile::id, true),
      json::field("sha1", &LoggingFile::sha1, true),
      json::field("size", &LoggingFile::size, true),
      json::field("url", &LoggingFile::url, true),
  };
  return json::read_record(n, road, "struct LoggingFile", LoggingFile{}, fields);
}

json::ReadResult<LoggingClient> read_node(const Node& n, Road road,
                                          std::type_identity<LoggingClient>) {
  static const std::vector<Field<LoggingClient>> fields{
      json::field("argument", &LoggingClient::argument, true),
      json::field("file", &LoggingClient::file, true),
  };
  return json::read_record(n, road, "struct LoggingClient", LoggingClient{}, fields);
}

json::ReadResult<Logging> read_node(const Node& n, Road road, std::type_identity<Logging>) {
  static const std::vector<Field<Logging>> fields{
      json::field("client", &Logging::client),
  };
  return json::read_record(n, road, "struct Logging", Logging{}, fields);
}

json::ReadResult<std::optional<Downloads>> read_opt_downloads(const Node& n, Road road) {
  return read_opt_map<FileRef>(n, road);
}

void write_asset_index(json::Writer& w, const std::optional<AssetIndexRef>& v) {
  w.key("assetIndex");
  if (!v) {
    w.null();
    return;
  }
  w.begin_object().member("id", v->id).member("sha1", v->sha1).member("size", v->size);
  write_opt_u64_field(w, "totalSize", v->total_size);
  w.member("url", v->url).end_object();
}

void write_downloads(json::Writer& w, const std::optional<Downloads>& v) {
  w.key("downloads");
  if (!v) {
    w.null();
    return;
  }
  w.begin_object();
  for (const auto& [name, ref] : *v) {
    w.key(name).begin_object().member("sha1", ref.sha1);
    write_opt_u64_field(w, "size", ref.size);
    w.member("url", ref.url).end_object();
  }
  w.end_object();
}

void write_java_version(json::Writer& w, const std::optional<JavaVersion>& v) {
  w.key("javaVersion");
  if (!v) {
    w.null();
    return;
  }
  w.begin_object()
      .member("component", v->component)
      .member("majorVersion", v->major_version)
      .end_object();
}

void write_logging(json::Writer& w, const std::optional<Logging>& v) {
  w.key("logging");
  if (!v) {
    w.null();
    return;
  }
  w.begin_object().key("client");
  if (v->client) {
    const LoggingFile& f = v->client->file;
    w.begin_object().member("argument", v->client->argument).key("file").begin_object();
    w.member("id", f.id).member("sha1", f.sha1).member("size", f.size).member("url", f.url);
    w.end_object().end_object();
  } else {
    w.null();
  }
  w.end_object();
}

}  // namespace quarn
