#pragma once
// The version document: the game vendor's description of one game version,
// a loader's profile, or a loader installer's version, all read into one
// model and written back in one form.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "minecraft/install/library.hpp"
#include "minecraft/install/rules.hpp"
#include "minecraft/install/version_records.hpp"
#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

// One text or a list of texts.
using StringOrVec = std::variant<std::string, std::vector<std::string>>;

struct ConditionalArg {
  RuleList rules;
  StringOrVec value;
  bool operator==(const ConditionalArg&) const = default;
};

// A plain argument, or one that applies only where its rules allow.
using ArgValue = std::variant<std::string, ConditionalArg>;

struct Arguments {
  std::vector<ArgValue> game;
  std::vector<ArgValue> jvm;
  bool operator==(const Arguments&) const = default;
};

struct VersionJson {
  std::string id;
  std::optional<std::string> inherits_from;
  std::optional<std::string> main_class;
  std::optional<std::string> minecraft_arguments;
  std::optional<Arguments> arguments;
  std::optional<AssetIndexRef> asset_index;
  std::optional<std::string> assets;
  std::optional<Downloads> downloads;
  std::vector<Library> libraries;
  std::optional<JavaVersion> java_version;
  std::optional<std::string> type;
  std::optional<Logging> logging;
  bool operator==(const VersionJson&) const = default;
};

json::ReadResult<ArgValue> read_node(const json::Node& n, json::Road road,
                                     std::type_identity<ArgValue>);
void write_node(json::Writer& w, const ArgValue& arg);
json::ReadResult<Arguments> read_node(const json::Node& n, json::Road road,
                                      std::type_identity<Arguments>);
void write_node(json::Writer& w, const Arguments& args);
// All twelve keys in order, absent values as null.
json::ReadResult<VersionJson> read_node(const json::Node& n, json::Road road,
                                        std::type_identity<VersionJson>);
void write_node(json::Writer& w, const VersionJson& v);

// Text road: the whole text is one document.
Result<VersionJson> read_version_json(std::string_view text);
// Value road.
Result<VersionJson> version_json_from_value(const json::Value& value);
VersionJson clone_version_json(const VersionJson& v);

// The written form: pretty, all twelve keys in order, absent values as null,
// no line break at the end.
std::string version_json_text(const VersionJson& v);
// Renders the document and stores it whole at `target`.
Status write_version_json(const std::filesystem::path& target, const VersionJson& v);

}  // namespace quarn
