#include "minecraft/install/version_json.hpp"

#include "util/doc_read.hpp"
#include "platform/fs.hpp"

namespace quarn {

using json::Field;
using json::Node;
using json::ReadError;
using json::Road;

namespace {

json::ReadResult<StringOrVec> read_string_or_vec(const Node& n, Road road) {
  if (n.type == Node::Type::String) return StringOrVec{n.text};
  auto list = json::read_string_list(n, road);
  if (!list)
    return std::unexpected(
        ReadError{"data did not match any variant of untagged enum StringOrVec", n.end, road});
  return StringOrVec{std::move(*list)};
}

json::ReadResult<ConditionalArg> read_conditional(const Node& n, Road road) {
  static const std::vector<Field<ConditionalArg>> fields{
      json::field("rules", &ConditionalArg::rules, true),
      json::field("value", &ConditionalArg::value, &read_string_or_vec, true),
  };
  return json::read_record(n, road, "struct ConditionalArg", ConditionalArg{}, fields);
}

json::ReadResult<std::optional<Arguments>> read_opt_arguments(const Node& n, Road road) {
  return json::read_as<std::optional<Arguments>>(n, road);
}

json::ReadResult<std::optional<Downloads>> read_downloads_field(const Node& n, Road road) {
  return read_opt_downloads(n, road);
}

}  // namespace

json::ReadResult<ArgValue> read_node(const Node& n, Road road, std::type_identity<ArgValue>) {
  if (n.type == Node::Type::String) return ArgValue{n.text};
  if (n.type == Node::Type::Object) {
    // Like an untagged enum: the fault inside a failed entry is not reported.
    if (auto c = read_conditional(n, road)) return ArgValue{std::move(*c)};
  }
  return std::unexpected(
      ReadError{"data did not match any variant of untagged enum ArgValue", n.end, road});
}

json::ReadResult<Arguments> read_node(const Node& n, Road road, std::type_identity<Arguments>) {
  static const std::vector<Field<Arguments>> fields{
      json::field("game", &Arguments::game),
      json::field("jvm", &Arguments::jvm),
  };
  return json::read_record(n, road, "struct Arguments", Arguments{}, fields);
}

json::ReadResult<VersionJson> read_node(const Node& n, Road road, std::type_identity<VersionJson>) {
  static const std::vector<Field<VersionJson>> fields{
      json::field("id", &VersionJson::id, true),
      json::field("inheritsFrom", &VersionJson::inherits_from),
      json::field("mainClass", &VersionJson::main_class),
      json::field("minecraftArguments", &VersionJson::minecraft_arguments),
      json::field("arguments", &VersionJson::arguments, &read_opt_arguments),
      json::field("assetIndex", &VersionJson::asset_index),
      json::field("assets", &VersionJson::assets),
      json::field("downloads", &VersionJson::downloads, &read_downloads_field),
      json::field("libraries", &VersionJson::libraries, &read_library),
      json::field("javaVersion", &VersionJson::java_version),
      json::field("type", &VersionJson::type),
      json::field("logging", &VersionJson::logging),
  };
  return json::read_record(n, road, "struct VersionJson", VersionJson{}, fields);
}

Result<VersionJson> read_version_json(std::string_view text) {
  auto doc = json::parse_document(text);
  if (!doc) return fail(doc_error(doc.error()));
  auto v = json::read_as<VersionJson>(*doc, Road::Text);
  if (!v) return fail(doc_error(v.error()));
  return std::move(*v);
}

Result<VersionJson> version_json_from_value(const json::Value& value) {
  auto v = json::read_as<VersionJson>(json::from_value(value), Road::Value);
  if (!v) return fail(doc_error(v.error()));
  return std::move(*v);
}

VersionJson clone_version_json(const VersionJson& v) {
  return v;
}

void write_arg_list(json::Writer& w, std::string_view key, const std::vector<ArgValue>& list) {
  w.key(key).begin_array();
  for (const ArgValue& arg : list) {
    if (const auto* plain = std::get_if<std::string>(&arg)) {
      w.value(*plain);
      continue;
    }
    const auto& c = std::get<ConditionalArg>(arg);
    w.begin_object().key("rules");
    write_rules(w, c.rules);
    w.key("value");
    if (const auto* one = std::get_if<std::string>(&c.value)) {
      w.value(*one);
    } else {
      w.begin_array();
      for (const auto& s : std::get<std::vector<std::string>>(c.value)) w.value(s);
      w.end_array();
    }
    w.end_object();
  }
  w.end_array();
}

std::string version_json_text(const VersionJson& v) {
  json::Writer w(json::Writer::Style::Pretty);
  w.begin_object()
      .member("id", v.id)
      .member("inheritsFrom", v.inherits_from)
      .member("mainClass", v.main_class)
      .member("minecraftArguments", v.minecraft_arguments)
      .key("arguments");
  if (v.arguments) {
    w.begin_object();
    write_arg_list(w, "game", v.arguments->game);
    write_arg_list(w, "jvm", v.arguments->jvm);
    w.end_object();
  } else {
    w.null();
  }
  write_asset_index(w, v.asset_index);
  w.member("assets", v.assets);
  write_downloads(w, v.downloads);
  write_libraries(w, v.libraries);
  write_java_version(w, v.java_version);
  w.member("type", v.type);
  write_logging(w, v.logging);
  w.end_object();
  return w.take();
}

Status write_version_json(const std::filesystem::path& target, const VersionJson& v) {
  return write_atomic(target, version_json_text(v), Durability::Cache);
}

}  // namespace quarn
