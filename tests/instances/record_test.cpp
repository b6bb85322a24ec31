/*
 * Pins the JSON text of an instance record byte for byte, both as the indented file and as the
 * compact view that adds computed members. Reading is tested on two roads, parse_instance_json
 * from text and instance_from_value from an already parsed value, and both must give the same
 * record. The constants and full_record() hold the expected texts and values, so a change to a
 * key, its order or a default shows up here first. The remaining tests fix what may be missing and
 * which damage is refused.
 */
#include "instances/record.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quarn {
namespace {

// Unset optionals are written as null and not left out, and there is no newline after the last
// brace. The key order matters beyond the text comparison: the array form of a record is built
// from it further down.
const char* const kDefaultFile = R"({
  "id": "",
  "name": "New instance",
  "icon": "grass",
  "gameVersion": "",
  "loader": "vanilla",
  "loaderVersion": null,
  "createdAt": 42,
  "lastPlayed": null,
  "playTimeSecs": 0,
  "javaPath": null,
  "memoryMb": null,
  "jvmPreset": "balanced",
  "jvmArgs": "",
  "gameArgs": "",
  "window": {
    "custom": false,
    "width": 1280,
    "height": 720,
    "fullscreen": false
  },
  "gameDir": null,
  "installedVersion": null,
  "performancePreset": null,
  "modpack": null,
  "importedFrom": null
})";

// Uses values at the edge of their types and texts that need care: a newline, quotes and a
// non-ASCII letter in the name, a leading space in game_dir and a negative created_at. The
// modpack's version id is left unset so that a null inside a nested object is covered too.
Instance full_record() {
  Instance i;
  i.id = "pack-0a1b2c";
  i.name = "Line\nand \"quote\" \xC3\xA9";
  i.game_version = "1.21.1";
  i.loader = "fabric";
  i.loader_version = "0.16.5";
  i.created_at = -5;
  i.last_played = 1714567890123;
  // The largest unsigned 64-bit value. A reader that went through a double would not return it
  // exactly.
  i.play_time_secs = 18446744073709551615ull;
  i.java_path = "/usr/bin/java";
  // The largest unsigned 32-bit value. One more is refused in DamagedTextsAreRefused.
  i.memory_mb = 4294967295u;
  i.window = {true, 1920, 1080, true};
  i.game_dir = " /games/x";
  i.installed_version = "fabric-loader-0.16.5-1.21.1";
  i.performance_preset = "max";
  i.modpack = ModpackRef{"AANobbMI", std::nullopt, "My pack", "https://x/icon.png"};
  i.imported_from = "/other/launcher/x";
  return i;
}

// full_record() with every optional present, as the file and as the view
// with path "/p \"q\"", game folder "/g\n" and running.
const char* const kFullFile = R"({
  "id": "pack-0a1b2c",
  "name": "Line\nand \"quote\" é",
  "icon": "grass",
  "gameVersion": "1.21.1",
  "loader": "fabric",
  "loaderVersion": "0.16.5",
  "createdAt": -5,
  "lastPlayed": 1714567890123,
  "playTimeSecs": 18446744073709551615,
  "javaPath": "/usr/bin/java",
  "memoryMb": 4294967295,
  "jvmPreset": "balanced",
  "jvmArgs": "",
  "gameArgs": "",
  "window": {
    "custom": true,
    "width": 1920,
    "height": 1080,
    "fullscreen": true
  },
  "gameDir": " /games/x",
  "installedVersion": "fabric-loader-0.16.5-1.21.1",
  "performancePreset": "max",
  "modpack": {
    "projectId": "AANobbMI",
    "versionId": "v1",
    "title": "My pack",
    "iconUrl": "https://x/icon.png"
  },
  "importedFrom": "/other/launcher/x"
})";

// Adjacent raw literals join into one line without spaces. The "é" stands as plain UTF-8 while the
// newline and the quotes are escaped, and the three computed members follow importedFrom.
const char* const kFullView =
    R"({"id":"pack-0a1b2c","name":"Line\nand \"quote\" é","icon":"grass",)"
    R"("gameVersion":"1.21.1","loader":"fabric","loaderVersion":"0.16.5","createdAt":-5,)"
    R"("lastPlayed":1714567890123,"playTimeSecs":18446744073709551615,)"
    R"("javaPath":"/usr/bin/java","memoryMb":4294967295,"jvmPreset":"balanced","jvmArgs":"",)"
    R"("gameArgs":"","window":{"custom":true,"width":1920,"height":1080,"fullscreen":true},)"
    R"("gameDir":" /games/x","installedVersion":"fabric-loader-0.16.5-1.21.1",)"
    R"("performancePreset":"max","modpack":{"projectId":"AANobbMI","versionId":"v1",)"
    R"("title":"My pack","iconUrl":"https://x/icon.png"},"importedFrom":"/other/launcher/x",)"
    R"("path":"/p \"q\"","resolvedGameDir":"/g\n","running":true})";

TEST(InstanceRecord, DefaultFileTextRoundTrips) {
  Instance d = instance_default();
  // Set by hand so that the text can be compared with a constant.
  d.created_at = 42;
  EXPECT_EQ(instance_file_text(d), kDefaultFile);
  auto back = parse_instance_json(kDefaultFile);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, d);
}

TEST(InstanceRecord, FullRecordRoundTripsWithEscapes) {
  Instance i = full_record();
  std::string text = instance_file_text(i);
  // The literal is split to write the "é" as its two bytes, which must reach the file unescaped.
  EXPECT_NE(text.find(R"("name": "Line\nand \"quote\" )"
                      "\xC3\xA9\""),
            std::string::npos);
  // Nested members are indented by four spaces, and the unset version id is written as null.
  EXPECT_NE(
      text.find("  \"modpack\": {\n    \"projectId\": \"AANobbMI\",\n    \"versionId\": null,"),
      std::string::npos);
  auto back = parse_instance_json(text);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, i);
  auto from_value = instance_from_value(json::Value::parse(text));
  ASSERT_TRUE(from_value) << from_value.error().display();
  EXPECT_EQ(*from_value, i);
}

TEST(InstanceRecord, FileAndViewTextsAreExactAndReadBackOnBothRoads) {
  Instance full = full_record();
  // Fills the one optional that full_record() leaves empty, to match the two constants.
  full.modpack->version_id = "v1";
  EXPECT_EQ(instance_file_text(full), kFullFile);
  EXPECT_EQ(json::text_of(InstanceView{full, "/p \"q\"", "/g\n", true}), kFullView);
  Instance d = instance_default();
  d.created_at = 42;
  // The view's computed members are unknown keys to the record's readers.
  const std::pair<const char*, const Instance&> cases[] = {
      {kFullFile, full}, {kFullView, full}, {kDefaultFile, d}};
  // The pairs hold references to full and d, so both must outlive the loop. Each text goes through
  // both readers, and the view text must give the same record as the file text.
  for (const auto& [text, expect] : cases) {
    auto by_text = parse_instance_json(text);
    ASSERT_TRUE(by_text) << by_text.error().display();
    EXPECT_EQ(*by_text, expect) << text;
    auto by_value = instance_from_value(json::Value::parse(text));
    ASSERT_TRUE(by_value) << by_value.error().display();
    EXPECT_EQ(*by_value, expect) << text;
  }
}

TEST(InstanceRecord, MissingFieldsTakeDefaultsWithReadTime) {
  // An empty array is the array form with no values, blank space around the text is accepted, and
  // an unknown key is skipped together with its nested content.
  for (const char* text :
       {"{}", "[]", " \n{\"loaderVersion\": null}\n  \n", R"({"x": {"a": [1]}})"}) {
    auto before = unix_time_ms();
    auto r = parse_instance_json(text);
    ASSERT_TRUE(r) << text << ": " << r.error().display();
    EXPECT_GE(r->created_at, before) << text;
    Instance expect = instance_default();
    // A missing createdAt becomes the time of reading, so the value is checked against the lower
    // bound and then copied before the records are compared.
    expect.created_at = r->created_at;
    EXPECT_EQ(*r, expect) << text;
  }
  // An empty object is not the same as null: the modpack is present with default members, while
  // null would leave it unset.
  auto nested = parse_instance_json(R"({"window": {}, "modpack": {}})");
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->window, WindowSettings{});
  ASSERT_TRUE(nested->modpack);
  EXPECT_EQ(*nested->modpack, ModpackRef{});
}

TEST(InstanceRecord, ArrayFormReadsFieldsInOrder) {
  // Values are matched by position, and those that are missing at the end take their defaults. The
  // same holds for the nested window, where [true, 800] sets custom and width and keeps the height
  // of 720.
  auto r = parse_instance_json(R"(["x", "My pack"])");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->id, "x");
  EXPECT_EQ(r->name, "My pack");
  EXPECT_EQ(r->icon, "grass");
  auto window = parse_instance_json(R"({"window": [true, 800]})");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->window, (WindowSettings{true, 800, 720, false}));
}

TEST(InstanceRecord, DamagedTextsAreRefused) {
  std::string twenty_one = "[";
  for (int k = 0; k < 21; ++k) twenty_one += k ? ",null" : "\"a\"";
  twenty_one += "]";
  // Null is refused for a member that is not optional, and a key may not occur twice even if its
  // first value is null. Integers must fit their type and be written without a fraction or
  // exponent: 4294967296 is one too large for 32 bits, and 1.0 fails although it is whole. The
  // window array has five values for four members. The last texts cover trailing input, a byte
  // order mark, invalid UTF-8, a bare number and an unclosed object.
  const char* const cases[] = {
      R"({"name": null})",
      R"({"id": "a", "id": "b"})",
      R"({"id": null, "id": "b"})",
      R"({"window": null})",
      R"({"modpack": {"title": null}})",
      R"({"memoryMb": 4294967296})",
      R"({"playTimeSecs": -1})",
      R"({"createdAt": 1.0})",
      R"({"createdAt": 1e3})",
      R"({"window": {"width": 1, "width": 2}})",
      R"({"window": [true, 1, 2, false, 5]})",
      "{}}",
      "\xEF\xBB\xBF{}",
      "{\"name\": \"\xFF\"}",
      "5",
      "{\"id\": \"x\"",
  };
  for (const char* text : cases) EXPECT_FALSE(parse_instance_json(text)) << text;
  EXPECT_FALSE(parse_instance_json(twenty_one));
  auto dup = parse_instance_json(R"({"id": "a", "id": "b"})");
  EXPECT_TRUE(dup.error().is(ErrorKind::Json));
  // The message has to name the repeated key, and for a value of the wrong kind the type that was
  // expected.
  EXPECT_NE(dup.error().display().find("duplicate field `id`"), std::string::npos);
  auto bad = parse_instance_json("5");
  EXPECT_NE(bad.error().display().find("struct Instance"), std::string::npos);
}

TEST(InstanceRecord, ValueRoadRefusesLongArraysAndWrongTypes) {
  json::Value long_array = json::Value::array();
  // ordered_json keeps the keys as written, whereas nlohmann's default object type sorts them by
  // name. Sorted values would land in the wrong positions of the array.
  const auto in_order = nlohmann::ordered_json::parse(kDefaultFile);
  for (const auto& [key, value] : in_order.items())
    long_array.push_back(json::Value::parse(value.dump()));
  ASSERT_TRUE(instance_from_value(long_array));
  // The 20 values match the record's 20 members and are accepted; one more, even a null, is too
  // many.
  long_array.push_back(nullptr);
  auto r = instance_from_value(long_array);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().display().find("fewer elements in array"), std::string::npos);
  // The error names the nested type that failed and not the record around it.
  auto w = instance_from_value(json::Value::parse(R"({"window": "big"})"));
  ASSERT_FALSE(w);
  EXPECT_NE(w.error().display().find("struct WindowSettings"), std::string::npos);
  auto m = instance_from_value(json::Value::parse(R"({"modpack": 3})"));
  ASSERT_FALSE(m);
  EXPECT_NE(m.error().display().find("struct ModpackRef"), std::string::npos);
}

TEST(InstanceRecord, ViewIsCompactWithComputedMembersLast) {
  InstanceView v;
  v.instance = instance_default();
  v.instance.created_at = 7;
  // A default modpack is still written as an object, with an empty title and nulls, and not as
  // null.
  v.instance.modpack = ModpackRef{};
  v.path = "/g/instances/a";
  v.resolved_game_dir = "/g/instances/a/minecraft";
  v.running = true;
  EXPECT_EQ(json::text_of(v),
            R"({"id":"","name":"New instance","icon":"grass","gameVersion":"","loader":"vanilla",)"
            R"("loaderVersion":null,"createdAt":7,"lastPlayed":null,"playTimeSecs":0,)"
            R"("javaPath":null,"memoryMb":null,"jvmPreset":"balanced","jvmArgs":"","gameArgs":"",)"
            R"("window":{"custom":false,"width":1280,"height":720,"fullscreen":false},)"
            R"("gameDir":null,"installedVersion":null,"performancePreset":null,)"
            R"("modpack":{"projectId":null,"versionId":null,"title":"","iconUrl":null},)"
            R"("importedFrom":null,"path":"/g/instances/a",)"
            R"("resolvedGameDir":"/g/instances/a/minecraft","running":true})");
}

}  // namespace
}  // namespace quarn
