#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "util/json.hpp"

namespace quarn::json {
namespace {

struct Entry {
  std::string name;
  std::uint32_t size = 0;
};

const std::vector<Field<Entry>>& entry_fields() {
  static const std::vector<Field<Entry>> fields = {
      field("name", &Entry::name, true),
      field("size", &Entry::size),
  };
  return fields;
}

ReadResult<Entry> read_node(const Node& n, Road road, std::type_identity<Entry>) {
  return read_record(n, road, "struct Entry", Entry{}, entry_fields());
}

void write_node(Writer& w, const Entry& e) {
  write_record(w, e, entry_fields());
}

// Every kind of member a document record has: the ones that stream (a list,
// a map, an optional list) and the ones read from their tree.
struct Doc {
  std::string id;
  std::vector<Entry> list;
  std::map<std::string, Entry> by_name;
  std::optional<std::vector<std::string>> tags;
  bool on = false;
};

const std::vector<Field<Doc>>& doc_fields() {
  static const std::vector<Field<Doc>> fields = {
      field("id", &Doc::id, true), field("list", &Doc::list), field("by_name", &Doc::by_name),
      field("tags", &Doc::tags),   field("on", &Doc::on),
  };
  return fields;
}

// A read's outcome as one text: the record written back, or its error.
std::string outcome(const ReadResult<Doc>& r) {
  if (!r) return "error: " + r.error().text();
  Writer w;
  write_record(w, *r, doc_fields());
  return w.take();
}

std::string by_tree(std::string_view text) {
  auto doc = parse_document(text);
  if (!doc) return "error: " + doc.error().text();
  return outcome(read_record(*doc, Road::Text, "struct Doc", Doc{}, doc_fields()));
}

std::string straight(std::string_view text) {
  return outcome(read_document(text, "struct Doc", Doc{}, doc_fields()));
}

TEST(ReadDocument, GivesWhatTheTreeGivesValueAndErrorAlike) {
  const std::string deep(200, '[');
  const std::vector<std::string> texts = {
      // Reads: names out of order and repeated (the last one stays), escapes
      // in keys, unknown members of every kind, the array form.
      R"({"id":"a","list":[{"name":"x","size":1},{"name":"y","z":[{}]}],"by_name":{"b":{"name":"1"},)"
      R"("a":{"name":"2"},"b":{"name":"3"},"\u00e9\n":{"name":"4"}},"tags":["t"],"on":true})",
      R"({"x":{"id":5},"id":"a","tags":null,"y":[1,-0,2.5e3,"s",null,true],"list":[]})",
      "\n { \"id\" : \"a\" ,\r\n\t\"by_name\" : { } }  \n",
      R"(["a",[{"name":"x"}],{"k":{"name":"y"}},null,true])",
      R"(["a"])",
      // The record's own faults.
      R"({})",
      R"({"list":[]})",
      R"({"id":"a","list":[{"size":1}]})",
      R"({"id":"a","list":[{"name":"x","name":"y"}]})",
      R"({"id":"a","list":[],"list":[{"size":1}]})",
      R"({"id":"a","list":[{"size":1}],"list":[]})",
      R"({"id":"a","by_name":{"a":{"name":"1"}},"by_name":{}})",
      R"({"id":"a","by_name":{"k":{"name":"x","size":-1}}})",
      R"({"id":"a","by_name":{"k":null}})",
      R"({"id":"a","list":{"name":"x"}})",
      R"({"id":"a","list":null})",
      R"({"id":"a","by_name":[{"name":"x"}]})",
      R"({"id":"a","tags":[1]})",
      R"({"id":"a","tags":"t"})",
      R"([])",
      R"(["a",[],{},null,true,1])",
      R"(["a",{}])",
      R"("a")",
      "{\n\"id\": \"a\",\n\"list\": [\n  {\"name\": 5}\n]\n}",
      // Faults of the text, also behind a fault of the record that comes first.
      "",
      "  ",
      "{",
      R"({"id":"a")",
      R"({"id":"a",})",
      R"({"id":"a" "x":1})",
      R"({"id":"a","list":[1 2]})",
      R"({"id":"a","list":[,]})",
      R"({"id":"a","list":[{"name":"x"},]})",
      R"({"id":"a","by_name":{"k" 1}})",
      R"({"id":"a","by_name":{1:2}})",
      R"({"id":"a","list":[{"name":"\ud800"}]})",
      R"({"id":"a","x":[1,{"deep":[tru]}]})",
      R"({"id":"a"} x)",
      R"({"id":5,"list":[1,}})",
      R"({"id":"a","list":[{"name":1}]} x)",
      R"({"id":"a","by_name":{"k":{"size":1}},"x":[01]})",
      R"(["a",[],{},null,true,1,[}])",
      R"({"id":"a","x":)" + deep,
      R"({"id":"a","list":[)" + deep,
      R"({"id":7,"x":)" + deep,
  };
  for (const std::string& text : texts) EXPECT_EQ(straight(text), by_tree(text)) << text;
}

}  // namespace
}  // namespace quarn::json
