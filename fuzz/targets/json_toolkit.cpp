// The JSON record toolkit on both roads: the tree parser, the streaming
// reader, the record reader over a tree and straight from the text, the value
// road from a generic value, and the writer they all share.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/check.hpp"
#include "util/json.hpp"

namespace quarn::json {
namespace {

struct Entry {
  std::string name;
  std::uint32_t size = 0;
  std::optional<double> ratio;
};

const std::vector<Field<Entry>>& entry_fields() {
  static const std::vector<Field<Entry>> fields = {
      field("name", &Entry::name, true),
      field("size", &Entry::size),
      field("ratio", &Entry::ratio),
  };
  return fields;
}

ReadResult<Entry> read_node(const Node& n, Road road, std::type_identity<Entry>) {
  return read_record(n, road, "struct Entry", Entry{}, entry_fields());
}

void write_node(Writer& w, const Entry& e) {
  write_record(w, e, entry_fields());
}

// A record with every kind of member: those read_document streams (lists,
// maps, an optional list) and scalars read from their tree.
struct Doc {
  std::string id;
  std::vector<Entry> list;
  std::map<std::string, Entry> by_name;
  std::optional<std::vector<std::string>> tags;
  bool on = false;
  std::int64_t offset = 0;
  std::optional<std::uint64_t> count;
  float scale = 1;
  Value extra;
  TextMap hashes;
};

const std::vector<Field<Doc>>& doc_fields() {
  static const std::vector<Field<Doc>> fields = {
      field("id", &Doc::id, true),
      field("list", &Doc::list),
      field("by_name", &Doc::by_name),
      field("tags", &Doc::tags),
      field("on", &Doc::on),
      field("offset", &Doc::offset),
      field("count", &Doc::count),
      field("scale", &Doc::scale),
      field("extra", &Doc::extra),
      field("hashes", &Doc::hashes, &read_text_map, &write_text_map),
  };
  return fields;
}

std::string outcome(const ReadResult<Doc>& r) {
  if (!r) return "error: " + r.error().text();
  Writer w;
  write_record(w, *r, doc_fields());
  return w.take();
}

std::string outcome(const ReadResult<Node>& r) {
  if (!r) return "error: " + r.error().text();
  return "ok";
}

std::string outcome(const std::expected<void, ReadError>& r) {
  if (!r) return "error: " + r.error().text();
  return "ok";
}

std::string compact(const Value& v) {
  Writer w;
  w.value(v);
  return w.take();
}

void check_tree(std::string_view text) {
  auto tree = parse_document(text);
  // Checking without a tree finds the same first fault.
  FUZZ_CHECK_EQ(outcome(tree), outcome(detail::check_document(text)));
  if (!tree) return;

  // The generic value written and read back is the same value.
  Value v = to_value(*tree);
  std::string written = compact(v);
  auto again = parse_document(written);
  if (!again) ::quarn::fuzz::fail("written value reads back", __FILE__, __LINE__, written);
  FUZZ_CHECK_EQ(compact(to_value(*again)), written);
  // Road 2 from the same value.
  FUZZ_CHECK_EQ(compact(to_value(from_value(v))), written);
  // Pretty writing reads back to the same value too.
  Writer pretty(Writer::Style::Pretty);
  pretty.value(v);
  auto pretty_back = parse_document(pretty.str());
  if (!pretty_back)
    ::quarn::fuzz::fail("pretty value reads back", __FILE__, __LINE__, pretty.str());
  FUZZ_CHECK_EQ(compact(to_value(*pretty_back)), written);
}

void check_record(std::string_view text) {
  auto tree = parse_document(text);
  std::string by_tree =
      tree ? outcome(read_record(*tree, Road::Text, "struct Doc", Doc{}, doc_fields()))
           : "error: " + tree.error().text();
  std::string straight = outcome(read_document(text, "struct Doc", Doc{}, doc_fields()));
  FUZZ_CHECK_EQ(by_tree, straight);
  if (by_tree.starts_with("error: ")) return;

  // What the record writes, it reads back as itself, on both roads.
  FUZZ_CHECK_EQ(outcome(read_document(by_tree, "struct Doc", Doc{}, doc_fields())), by_tree);
  auto value = parse_value(by_tree);
  FUZZ_CHECK(value.has_value());
  FUZZ_CHECK_EQ(
      outcome(read_record(from_value(*value), Road::Value, "struct Doc", Doc{}, doc_fields())),
      by_tree);
}

}  // namespace
}  // namespace quarn::json

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  auto text = quarn::fuzz::as_text(data, size);
  quarn::json::check_tree(text);
  quarn::json::check_record(text);
  return 0;
}
