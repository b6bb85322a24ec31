/*
 * Turns the vendor's runtime index and file manifests into typed records. Each read_node overload
 * pairs a default-constructed record with a table of its fields and leaves the reading to
 * json::read_record; the type_identity argument selects the overload. An index arrives already
 * parsed, so runtime_entry walks it by hand and reads just the one entry it needs. A manifest
 * arrives as text, so read_runtime_manifest parses it first and then reads the whole document. The
 * index side answers any failure with none, while the manifest side returns the error.
 */
#include "java/runtime_records.hpp"

namespace quarn {

using json::Field;
using json::Node;
using json::Road;

json::ReadResult<RuntimeManifestRef> read_node(const Node& n, Road road,
                                               std::type_identity<RuntimeManifestRef>) {
  // Being static, the table is built on the first call and shared by later ones; the same holds
  // for the tables below.
  static const std::vector<Field<RuntimeManifestRef>> fields{
      json::field("sha1", &RuntimeManifestRef::sha1, true),
      json::field("url", &RuntimeManifestRef::url, true),
  };
  return json::read_record(n, road, "struct RuntimeManifestRef", RuntimeManifestRef{}, fields);
}

json::ReadResult<RuntimeVersion> read_node(const Node& n, Road road,
                                           std::type_identity<RuntimeVersion>) {
  static const std::vector<Field<RuntimeVersion>> fields{
      json::field("name", &RuntimeVersion::name, true),
  };
  return json::read_record(n, road, "struct RuntimeVersion", RuntimeVersion{}, fields);
}

json::ReadResult<RuntimeEntry> read_node(const Node& n, Road road,
                                         std::type_identity<RuntimeEntry>) {
  static const std::vector<Field<RuntimeEntry>> fields{
      json::field("manifest", &RuntimeEntry::manifest, true),
      json::field("version", &RuntimeEntry::version, true),
  };
  return json::read_record(n, road, "struct RuntimeEntry", RuntimeEntry{}, fields);
}

json::ReadResult<RuntimeRaw> read_node(const Node& n, Road road, std::type_identity<RuntimeRaw>) {
  static const std::vector<Field<RuntimeRaw>> fields{
      json::field("sha1", &RuntimeRaw::sha1, true),
      json::field("size", &RuntimeRaw::size, true),
      json::field("url", &RuntimeRaw::url, true),
  };
  return json::read_record(n, road, "struct RuntimeRaw", RuntimeRaw{}, fields);
}

json::ReadResult<RuntimeDownloads> read_node(const Node& n, Road road,
                                             std::type_identity<RuntimeDownloads>) {
  static const std::vector<Field<RuntimeDownloads>> fields{
      json::field("raw", &RuntimeDownloads::raw, true),
  };
  return json::read_record(n, road, "struct RuntimeDownloads", RuntimeDownloads{}, fields);
}

json::ReadResult<RuntimeFile> read_node(const Node& n, Road road, std::type_identity<RuntimeFile>) {
  // Only `type` is registered with the extra true. The other three have a value in the record that
  // stands for absence: false for `executable`, none for `downloads` and `target`.
  static const std::vector<Field<RuntimeFile>> fields{
      json::field("type", &RuntimeFile::type, true),
      json::field("executable", &RuntimeFile::executable),
      json::field("downloads", &RuntimeFile::downloads),
      json::field("target", &RuntimeFile::target),
  };
  return json::read_record(n, road, "struct RuntimeFile", RuntimeFile{}, fields);
}

json::ReadResult<RuntimeManifest> read_node(const Node& n, Road road,
                                            std::type_identity<RuntimeManifest>) {
  static const std::vector<Field<RuntimeManifest>> fields{
      json::field("files", &RuntimeManifest::files, true),
  };
  return json::read_record(n, road, "struct RuntimeManifest", RuntimeManifest{}, fields);
}

std::optional<RuntimeEntry> runtime_entry(const json::Value& index, std::string_view platform,
                                          std::string_view component) {
  if (!index.is_object()) return std::nullopt;
  auto p = index.find(std::string(platform));
  // The end test has to come first, because dereferencing the end iterator is not allowed. An
  // unknown platform and one whose value is not an object give the same answer.
  if (p == index.end() || !p->is_object()) return std::nullopt;
  auto c = p->find(std::string(component));
  if (c == p->end() || !c->is_array() || c->empty()) return std::nullopt;
  // Only element 0 is read. With [A, B] under a component the result is A, or none if A does not
  // read; B is never tried. The empty() test above makes this index valid.
  auto entry = json::read_as<RuntimeEntry>(json::from_value((*c)[0]), Road::Value);
  if (!entry) return std::nullopt;
  return std::move(*entry);
}

Result<RuntimeManifest> read_runtime_manifest(std::string_view text) {
  auto doc = json::parse_document(text);
  // Text that is not JSON stops here; JSON of the wrong shape stops at the next check. Both become
  // the program's own Error type.
  if (!doc) return fail(json::to_error(doc.error()));
  auto m = json::read_as<RuntimeManifest>(*doc, Road::Text);
  if (!m) return fail(json::to_error(m.error()));
  return std::move(*m);
}

}  // namespace quarn
