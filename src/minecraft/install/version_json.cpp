/*
 * Converts version documents between JSON and VersionJson. A field table per record drives both
 * reading and writing, so the two directions use the same keys. Values that may take more than one
 * shape, such as arguments, have their own functions, which choose by the kind of node or by the
 * variant's current alternative. Documents can be read straight from text or from a parsed value,
 * and both ways end in the same table.
 */
#include "minecraft/install/version_json.hpp"

#include "platform/fs.hpp"

namespace quarn {

using json::Field;
using json::Node;
using json::ReadError;
using json::Road;

namespace {

// A lone text stays a string and does not become a list of one, so writing gives back the shape
// that was read. The list reader's own error is dropped for a general one placed at the node's
// end.
json::ReadResult<StringOrVec> read_string_or_vec(const Node& n, Road road) {
  if (n.type == Node::Type::String) return StringOrVec{n.text};
  auto list = json::read_string_list(n, road);
  if (!list)
    return std::unexpected(
        ReadError{"data did not match any variant of untagged enum StringOrVec", n.end, road});
  return StringOrVec{std::move(*list)};
}

// Hand-written: the value is a text or a list of texts, a shape no table has.
void write_string_or_vec(json::Writer& w, const StringOrVec& v) {
  if (const auto* one = std::get_if<std::string>(&v))
    w.value(*one);
  else
    json::write_as(w, std::get<std::vector<std::string>>(v));
}

// "value" names its own reader and writer because it holds either a text or a list; "rules" needs
// none.
const std::vector<Field<ConditionalArg>>& conditional_fields() {
  static const std::vector<Field<ConditionalArg>> fields{
      json::field("rules", &ConditionalArg::rules, true),
      json::field("value", &ConditionalArg::value, &read_string_or_vec, &write_string_or_vec, true),
  };
  return fields;
}

const std::vector<Field<Arguments>>& arguments_fields() {
  static const std::vector<Field<Arguments>> fields{
      json::field("game", &Arguments::game),
      json::field("jvm", &Arguments::jvm),
  };
  return fields;
}

// The JSON keys are camel case where the members are not, such as "inheritsFrom" for
// `inherits_from`, so renaming a member leaves stored documents readable but changing a key does
// not.
const std::vector<Field<VersionJson>>& version_json_fields() {
  static const std::vector<Field<VersionJson>> fields{
      json::field("id", &VersionJson::id, true),
      json::field("inheritsFrom", &VersionJson::inherits_from),
      json::field("mainClass", &VersionJson::main_class),
      json::field("minecraftArguments", &VersionJson::minecraft_arguments),
      json::field("arguments", &VersionJson::arguments),
      json::field("assetIndex", &VersionJson::asset_index),
      json::field("assets", &VersionJson::assets),
      json::field("downloads", &VersionJson::downloads),
      json::field("libraries", &VersionJson::libraries),
      json::field("javaVersion", &VersionJson::java_version),
      json::field("type", &VersionJson::type),
      json::field("logging", &VersionJson::logging),
  };
  return fields;
}

}  // namespace

// The node's type picks the alternative: a text becomes a plain argument and an object a
// conditional one. Other types, and objects that fail to read, fall through to the shared error at
// the end.
json::ReadResult<ArgValue> read_node(const Node& n, Road road, std::type_identity<ArgValue>) {
  if (n.type == Node::Type::String) return ArgValue{n.text};
  if (n.type == Node::Type::Object) {
    // Like an untagged enum: the fault inside a failed entry is not reported.
    if (auto c = json::read_record(n, road, "struct ConditionalArg", ConditionalArg{},
                                   conditional_fields()))
      return ArgValue{std::move(*c)};
  }
  return std::unexpected(
      ReadError{"data did not match any variant of untagged enum ArgValue", n.end, road});
}

// Hand-written: an untagged variant, a plain text or a conditional object.
void write_node(json::Writer& w, const ArgValue& arg) {
  if (const auto* plain = std::get_if<std::string>(&arg))
    w.value(*plain);
  else
    json::write_record(w, std::get<ConditionalArg>(arg), conditional_fields());
}

json::ReadResult<Arguments> read_node(const Node& n, Road road, std::type_identity<Arguments>) {
  return json::read_record(n, road, "struct Arguments", Arguments{}, arguments_fields());
}

void write_node(json::Writer& w, const Arguments& args) {
  json::write_record(w, args, arguments_fields());
}

json::ReadResult<VersionJson> read_node(const Node& n, Road road, std::type_identity<VersionJson>) {
  return json::read_record(n, road, "struct VersionJson", VersionJson{}, version_json_fields());
}

void write_node(json::Writer& w, const VersionJson& v) {
  json::write_record(w, v, version_json_fields());
}

Result<VersionJson> read_version_json(std::string_view text) {
  // Read straight from the text: a generated document may list hundreds of
  // thousands of libraries, and their tree would take ten times the text.
  auto v = json::read_document(text, "struct VersionJson", VersionJson{}, version_json_fields());
  if (!v) return fail(json::to_error(v.error()));
  return std::move(*v);
}

// Serves callers that already hold a parsed value; fetch_loader_profile passes it as the converter
// for downloaded profiles. Road::Value tells the reader that the nodes come from a value and not
// from text.
Result<VersionJson> version_json_from_value(const json::Value& value) {
  auto v = json::read_as<VersionJson>(json::from_value(value), Road::Value);
  if (!v) return fail(json::to_error(v.error()));
  // The read result and the returned Result carry different error types, so the document is moved
  // out of one into the other without a copy.
  return std::move(*v);
}

// Gives callers a copy by name, for instance to keep a document that merge_version_json would
// otherwise take by move.
VersionJson clone_version_json(const VersionJson& v) {
  return v;
}

// Uses the same table as the readers, so the text can be read back with read_version_json.
std::string version_json_text(const VersionJson& v) {
  json::Writer w(json::Writer::Style::Pretty);
  write_node(w, v);
  return w.take();
}

// The whole text is built in memory before the file is touched.
Status write_version_json(const std::filesystem::path& target, const VersionJson& v) {
  return write_cache_file(target, version_json_text(v));
}

}  // namespace quarn
