// Modrinth's records read from its JSON and written back compact.

#include "modrinth/records.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quarn {
namespace {

// Text goes through two stages, parsing into a document and then reading that document as a
// record, and an error from either comes back in the same result type. The tests pair this with
// written, which serializes a record again, so that defaults, member order and dropped members
// show up in one string comparison. Malformed records are checked by the reader's message.
template <class M>
json::ReadResult<M> read_text(const std::string& text) {
  auto doc = json::parse_document(text);
  if (!doc) return std::unexpected(doc.error());
  return json::read_as<M>(*doc, json::Road::Text);
}

template <class M>
std::string written(const M& v) {
  json::Writer w;
  json::write_as(w, v);
  return w.take();
}

// The exact text the writer must produce: no spaces, members in fixed order, and empty optionals
// written as null instead of being left out. Comparisons are byte for byte, so a change in member
// order shows up here.
const char* kFullVersion =
    R"({"id":"v1","project_id":"p1","name":"One","version_number":"1.0.0",)"
    R"("game_versions":["1.20.1","1.20.2"],"loaders":["fabric"],"version_type":"beta",)"
    R"("dependencies":[{"version_id":null,"project_id":"p2","file_name":null,)"
    R"("dependency_type":"required"}],)"
    R"("files":[{"url":"https://cdn/x.jar","filename":"x.jar","primary":true,)"
    R"("hashes":{"sha1":"aa","sha512":"bb"},"size":12}],)"
    R"("date_published":"2024-01-01T00:00:00Z","downloads":7})";

TEST(ModrinthRecords, VersionWritesCompactInTableOrderAndReadsBackTheSame) {
  // Keys shuffled and spaced: the writer puts them back in table order.
  const std::string shuffled =
      R"({ "downloads": 7, "files": [ {"size": 12, "hashes": {"sha512": "bb", "sha1": "aa"},)"
      R"( "primary": true, "filename": "x.jar", "url": "https://cdn/x.jar"} ],)"
      R"( "date_published": "2024-01-01T00:00:00Z", "unknown": {"a": [1]},)"
      R"( "dependencies": [ {"dependency_type": "required", "project_id": "p2"} ],)"
      R"( "version_type": "beta", "loaders": ["fabric"], "game_versions": ["1.20.1", "1.20.2"],)"
      R"( "version_number": "1.0.0", "name": "One", "project_id": "p1", "id": "v1" })";
  // Reading normalizes more than order: the "unknown" member is dropped, and the dependency's
  // absent version_id and file_name come back as explicit nulls. The hashes are also written with
  // sha1 before sha512, whatever order they arrived in.
  auto v = read_text<MrVersion>(shuffled);
  ASSERT_TRUE(v) << v.error().text();
  EXPECT_EQ(written(*v), kFullVersion);

  auto again = read_text<MrVersion>(kFullVersion);
  ASSERT_TRUE(again);
  EXPECT_EQ(written(*again), kFullVersion);
  // The clone is checked through its written form, so a written member that the copy missed would
  // show as a difference.
  EXPECT_EQ(written(clone_mr_version(*again)), kFullVersion);
}

TEST(ModrinthRecords, MissingOptionalMembersTakeTheirDefaults) {
  // Holds just the members a version can't do without; an empty hashes object counts as present.
  auto v = read_text<MrVersion>(R"({"id":"v","project_id":"p","name":"n","version_number":"1",)"
                                R"("files":[{"url":"u","filename":"f","hashes":{}}]})");
  ASSERT_TRUE(v) << v.error().text();
  EXPECT_EQ(v->downloads, 0u);
  EXPECT_TRUE(v->game_versions.empty());
  EXPECT_TRUE(v->dependencies.empty());
  EXPECT_EQ(v->version_type, "");
  ASSERT_EQ(v->files.size(), 1u);
  EXPECT_FALSE(v->files[0].primary);
  EXPECT_EQ(v->files[0].size, 0u);
  // Defaults are written out in full, so a short input grows: missing lists become [], missing
  // text "" and missing numbers 0.
  EXPECT_EQ(written(*v),
            R"({"id":"v","project_id":"p","name":"n","version_number":"1","game_versions":[],)"
            R"("loaders":[],"version_type":"","dependencies":[],)"
            R"("files":[{"url":"u","filename":"f","primary":false,"hashes":{},"size":0}],)"
            R"("date_published":"","downloads":0})");

  // icon_url may be null and reads as empty, while the missing description becomes empty text.
  auto p = read_text<MrProject>(
      R"({"id":"p","slug":"s","title":"T","icon_url":null,"project_type":"mod"})");
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(p->description, "");
  EXPECT_FALSE(p->icon_url);

  // An explicit null version_id and an absent project_id end up the same, and both are written as
  // null.
  auto d = read_text<MrDependency>(R"({"version_id":null,"dependency_type":"optional"})");
  ASSERT_TRUE(d) << d.error().text();
  EXPECT_FALSE(d->version_id);
  EXPECT_FALSE(d->project_id);
  EXPECT_EQ(
      written(*d),
      R"({"version_id":null,"project_id":null,"file_name":null,"dependency_type":"optional"})");
}

// One refused input. The name becomes part of the test's name, so it must be unique within the
// table.
struct Unreadable {
  const char* name;
  std::string text;
  const char* error;  // part of the reader's message
};

class UnreadableVersion : public ::testing::TestWithParam<Unreadable> {};

// Supplies the required members except files, so a row can supply that list itself. A comma always
// precedes the argument, so it must not be empty or start with one.
std::string version_with(const std::string& members) {
  return R"({"id":"v","project_id":"p","name":"n","version_number":"1",)" + members + "}";
}
// A smallest valid files member, for rows whose fault lies elsewhere. Further members are appended
// after it with a leading comma.
const std::string kFiles = R"("files":[{"url":"u","filename":"f","hashes":{"sha1":"a"}}])";

TEST_P(UnreadableVersion, IsRefused) {
  auto v = read_text<MrVersion>(GetParam().text);
  ASSERT_FALSE(v);
  // Only part of the message is matched, so the reader may add details such as a position.
  EXPECT_NE(v.error().text().find(GetParam().error), std::string::npos) << v.error().text();
}

// Null is not the same as missing: downloads and primary may be left out and take defaults, yet an
// explicit null is refused. A negative size is refused rather than wrapped to a large unsigned
// number. Repeated keys are errors both among a record's members and inside the hashes map, so no
// value silently wins over another. Faults inside nested files and dependencies fail the whole
// version.
INSTANTIATE_TEST_SUITE_P(
    ModrinthRecords, UnreadableVersion,
    ::testing::Values(
        Unreadable{"NoFiles", R"({"id":"v","project_id":"p","name":"n","version_number":"1"})",
                   "missing field `files`"},
        Unreadable{"NoId", R"({"project_id":"p","name":"n","version_number":"1",)" + kFiles + "}",
                   "missing field `id`"},
        Unreadable{"FileWithoutHashes", version_with(R"("files":[{"url":"u","filename":"f"}])"),
                   "missing field `hashes`"},
        Unreadable{"DependencyWithoutType",
                   version_with(kFiles + R"(,"dependencies":[{"project_id":"x"}])"),
                   "missing field `dependency_type`"},
        Unreadable{"NullName",
                   R"({"id":"v","project_id":"p","name":null,"version_number":"1",)" + kFiles + "}",
                   "invalid type: null"},
        Unreadable{"NullDownloads", version_with(kFiles + R"(,"downloads":null)"),
                   "invalid type: null"},
        Unreadable{
            "NullPrimary",
            version_with(R"("files":[{"url":"u","filename":"f","hashes":{},"primary":null}])"),
            "invalid type: null"},
        Unreadable{"NegativeSize",
                   version_with(R"("files":[{"url":"u","filename":"f","hashes":{},"size":-1}])"),
                   "invalid value"},
        Unreadable{"HashNotText",
                   version_with(R"("files":[{"url":"u","filename":"f","hashes":{"sha1":1}}])"),
                   "invalid type"},
        Unreadable{"IdTwice", version_with(kFiles + R"(,"id":"w")"), "duplicate field `id`"},
        Unreadable{"HashTwice",
                   version_with(
                       R"("files":[{"url":"u","filename":"f","hashes":{"sha1":"a","sha1":"b"}}])"),
                   "duplicate key `sha1`"},
        Unreadable{"NotAnObject", "[1]", "invalid"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModrinthRecords, ProjectNeedsItsRequiredMembersAndNoNullText) {
  // A slug is nullable and not required in Modrinth's own description.
  for (const char* text : {
           R"({"id":"p","title":"T","project_type":"mod"})",
           R"({"id":"p","slug":null,"title":"T","project_type":"mod"})",
       }) {
    auto project = read_text<MrProject>(text);
    ASSERT_TRUE(project) << text;
    // An absent slug and a null one must both read as an empty optional, not as empty text.
    EXPECT_EQ(project->slug, std::nullopt);
  }
  // In turn: project_type missing, description null although it may be left out, and slug given
  // twice.
  for (const char* text : {
           R"({"id":"p","slug":"s","title":"T"})",
           R"({"id":"p","slug":"s","title":"T","project_type":"mod","description":null})",
           R"({"id":"p","slug":"s","title":"T","project_type":"mod","slug":"t"})",
       }) {
    EXPECT_FALSE(read_text<MrProject>(text)) << text;
  }
}

}  // namespace
}  // namespace quarn
