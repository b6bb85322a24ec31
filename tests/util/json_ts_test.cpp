/*
 * Checks that the field tables used to write and read records also describe them as TypeScript
 * interfaces. ts_record and ts_read_record walk a table and leave interfaces and faults in a
 * TsSink, which the tests then inspect. Nested records add their own interface to the same sink.
 * Two tests also write a record, to compare the JSON with its description.
 */
#include "util/json_ts.hpp"

#include <gtest/gtest.h>

#include "util/json.hpp"

namespace quarn {
namespace {

struct Part {
  std::int64_t x = 0;
};

struct Row {
  std::string name;
  std::optional<std::uint32_t> count;
  std::vector<Part> parts;
  std::map<std::string, bool> flags;
  json::Value doc;
  std::string kind;
  std::optional<std::string> note;
  std::string raw;
};

const std::vector<json::Field<Part>>& part_fields() {
  static const std::vector<json::Field<Part>> fields{json::field("x", &Part::x)};
  return fields;
}

void write_node(json::Writer& w, const Part& p) {
  json::write_record(w, p, part_fields());
}

// Found through ADL: type_identity<Part> brings in Part's namespace. The name returned becomes the
// type in the outer field, as in Part[], while the interface itself goes into the sink.
std::string ts_node(json::TsSink& ts, std::type_identity<Part>) {
  return json::ts_record(ts, "Part", part_fields());
}

// The string is put out as JSON, without quotes or escapes, so it must hold valid JSON itself.
void write_raw(json::Writer& w, const std::string& text) {
  w.raw(text);
}

// raw has a writer of its own, so its member type does not tell what is written. The flag decides
// whether the table states that type.
std::vector<json::Field<Row>> row_fields(bool state_raw_type) {
  auto raw = json::field("raw", &Row::raw, json::read_string, write_raw);
  return {
      json::field("name", &Row::name, true),
      json::field("count", &Row::count),
      json::field("parts", &Row::parts),
      json::field("flags", &Row::flags),
      json::field("doc", &Row::doc),
      json::typed(json::field("kind", &Row::kind), json::ts_literals({"a", "b"})),
      json::omit_absent(json::field("note", &Row::note)),
      state_raw_type ? json::typed(raw, "unknown") : raw,
  };
}

// The interfaces a sink holds, as TypeScript members, one line each.
std::vector<std::string> members(const json::TsSink& ts, std::string_view name) {
  // Interfaces with the same name are joined, so one registered twice would show up as repeated
  // members.
  std::vector<std::string> out;
  for (const auto& i : ts.interfaces())
    if (i.name == name)
      for (const auto& m : i.members) out.push_back(m.key + (m.optional ? "?: " : ": ") + m.type);
  return out;
}

TEST(JsonTs, AWrittenTableDescribesWhatItWrites) {
  json::TsSink ts;
  EXPECT_EQ(json::ts_record(ts, "Row", row_fields(true)), "Row");
  EXPECT_EQ(members(ts, "Row"),
            (std::vector<std::string>{"name: string", "count: number | null", "parts: Part[]",
                                      "flags: Record<string, boolean>", "doc: unknown",
                                      "kind: 'a' | 'b'", "note?: string", "raw: unknown"}));
  EXPECT_EQ(members(ts, "Part"), std::vector<std::string>{"x: number"});
  EXPECT_TRUE(ts.faults().empty());

  // With Absent::Omit the key may be missing but is not null, so count turns from `number | null`
  // into an optional `number`.
  json::TsSink omit;
  json::ts_record(omit, "Row", row_fields(true), json::Absent::Omit);
  EXPECT_EQ(members(omit, "Row")[1], "count?: number");
}

// A reader takes a missing key as well as null, hence both `?` and `| null` on count. name is
// required and gets neither.
TEST(JsonTs, AReadTableDescribesWhatItTakes) {
  json::TsSink ts;
  json::ts_read_record(ts, "Row", row_fields(true));
  const auto m = members(ts, "Row");
  EXPECT_EQ(m[0], "name: string");
  EXPECT_EQ(m[1], "count?: number | null");
}

TEST(JsonTs, AWriterOfItsOwnMustStateItsType) {
  json::TsSink ts;
  json::ts_record(ts, "Row", row_fields(false));
  // The fault is collected in the sink under the record and field name; the call itself still
  // returns.
  EXPECT_EQ(ts.faults(),
            std::vector<std::string>{"Row.raw has no TypeScript type: state it with typed()"});
}

TEST(JsonTs, AnEmbeddedPartIsDescribedFlatAndWrittenSo) {
  struct View {
    Part part;
    bool shown = false;
  };
  // embed turns Part's fields into fields of View, so x stands directly in the object and no
  // "part" key appears.
  auto fields = json::embed(&View::part, part_fields());
  fields.push_back(json::field("shown", &View::shown));
  json::TsSink ts;
  json::ts_record(ts, "View", fields);
  EXPECT_EQ(members(ts, "View"), (std::vector<std::string>{"x: number", "shown: boolean"}));
  json::Writer w;
  json::write_record(w, View{Part{3}, true}, fields);
  EXPECT_EQ(w.str(), R"({"x":3,"shown":true})");
}

TEST(JsonTs, OptionalsOmittedByTheFieldStayOutWhenAbsent) {
  Row row;
  // write_raw copies this text as it is, so it must be a JSON value.
  row.raw = "null";
  json::Writer w;
  json::write_record(w, row, row_fields(true));
  // count is written as null, but note, marked with omit_absent, leaves no key at all.
  EXPECT_EQ(w.str(),
            R"({"name":"","count":null,"parts":[],"flags":{},"doc":null,"kind":"","raw":null})");
}

}  // namespace
}  // namespace quarn
