#pragma once
// The records a version document carries besides its libraries: its named
// downloads, the asset index it uses, the Java it asks for and the game
// client's logging configuration.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "util/json.hpp"

namespace quarn {

struct FileRef {
  std::optional<std::string> sha1;
  std::optional<std::uint64_t> size;
  std::string url;  // a missing key reads as the empty text
  bool operator==(const FileRef&) const = default;
};

using Downloads = std::map<std::string, FileRef>;

struct AssetIndexRef {
  std::string id;
  std::string sha1;
  std::uint64_t size = 0;
  std::optional<std::uint64_t> total_size;
  std::string url;
  bool operator==(const AssetIndexRef&) const = default;
};

struct JavaVersion {
  std::optional<std::string> component;
  std::uint32_t major_version = 0;
  bool operator==(const JavaVersion&) const = default;
};

struct LoggingFile {
  std::string id;
  std::string sha1;
  std::uint64_t size = 0;
  std::string url;
  bool operator==(const LoggingFile&) const = default;
};

struct LoggingClient {
  std::string argument;  // a JVM argument holding "${path}"
  LoggingFile file;
  bool operator==(const LoggingClient&) const = default;
};

struct Logging {
  std::optional<LoggingClient> client;
  bool operator==(const Logging&) const = default;
};

// Each writes every member, null when absent.
json::ReadResult<FileRef> read_node(const json::Node& n, json::Road road,
                                    std::type_identity<FileRef>);
void write_node(json::Writer& w, const FileRef& v);
json::ReadResult<AssetIndexRef> read_node(const json::Node& n, json::Road road,
                                          std::type_identity<AssetIndexRef>);
void write_node(json::Writer& w, const AssetIndexRef& v);
json::ReadResult<JavaVersion> read_node(const json::Node& n, json::Road road,
                                        std::type_identity<JavaVersion>);
void write_node(json::Writer& w, const JavaVersion& v);
json::ReadResult<LoggingFile> read_node(const json::Node& n, json::Road road,
                                        std::type_identity<LoggingFile>);
void write_node(json::Writer& w, const LoggingFile& v);
json::ReadResult<LoggingClient> read_node(const json::Node& n, json::Road road,
                                          std::type_identity<LoggingClient>);
void write_node(json::Writer& w, const LoggingClient& v);
json::ReadResult<Logging> read_node(const json::Node& n, json::Road road,
                                    std::type_identity<Logging>);
void write_node(json::Writer& w, const Logging& v);

}  // namespace quarn
