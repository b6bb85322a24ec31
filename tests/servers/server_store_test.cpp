// servers.json as the store reads and writes it, the rows built from it and
// the checks on a server's name and address.

#include "servers/server_store.hpp"

#include <gtest/gtest.h>

#include "servers/address.hpp"
#include "servers/featured_servers.hpp"
#include "servers/server_fields.hpp"
#include "servers/server_list.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_text;

// Has the form of the ids given to added servers: 32 lowercase hex digits.
const std::string kId = "0123456789abcdef0123456789abcdef";

// Loads one text through a real file. The folder is local to the call, so texts tried in a loop
// can't affect each other, and the returned store is compared after the folder is out of scope.
ServerStore load_text(const std::string& text) {
  TempDir dir;
  write_text(dir / "servers.json", text);
  return load_servers(dir.path());
}

TEST(ServerStoreFile, ReadsBothFormsOfTheStoreAndOfAServer) {
  // The braces hold the list of servers, each as id, name, address and time added, and then the
  // list of hidden ids.
  const ServerStore one{{{kId, "Home", "play.example.com", 1700000000000}}, {"hypixel"}};
  // The first text has its keys out of order and two unknown ones, `extra` and `other`, which are
  // ignored. The second gives the store and the server as arrays, where position stands in for the
  // key. The third is the program's own output with white space around it.
  const std::vector<std::string> texts{
      R"({"hidden":["hypixel"],"extra":1,"custom":[{"addedAt":1700000000000,
          "address":"play.example.com","other":null,"name":"Home","id":")" +
          kId + R"("}]})",
      R"([[[")" + kId + R"(","Home","play.example.com",1700000000000]],["hypixel"]])",
      " \n\t" + servers_text(one) + "\n  ",
  };
  for (const auto& text : texts) EXPECT_EQ(load_text(text), one) << text;
}

TEST(ServerStoreFile, MissingPartsTakeTheirDefaults) {
  EXPECT_EQ(load_text("{}"), ServerStore{});
  // An empty array is the positional form with both parts left out.
  EXPECT_EQ(load_text("[]"), ServerStore{});
  EXPECT_EQ(load_text(R"([[], ["hypixel"]])"), (ServerStore{{}, {"hypixel"}}));
  // A server array may stop early: the absent address becomes an empty string and the absent time
  // 0.
  EXPECT_EQ(load_text(R"([[["x", "Home"]]])"), (ServerStore{{{"x", "Home", "", 0}}, {}}));
  EXPECT_EQ(load_text(R"({"custom": [{"name": "Home"}]})"),
            (ServerStore{{{"", "Home", "", 0}}, {}}));
}

TEST(ServerStoreFile, AnythingUnreadableIsAnEmptyStore) {
  const std::string good = R"({"custom":[],"hidden":["hypixel"]})";
  // Shows that the base text loads its one hidden id. Without this, an empty result for the
  // variants below could come from a fault in the base text itself.
  ASSERT_EQ(load_text(good).hidden.size(), 1u);
  // One fault spoils the whole store, even where the hidden list is intact: repeated keys at
  // either level, text or a byte order mark around the JSON, a byte that isn't UTF-8, wrong types,
  // too many positions, or a cut-off file. `1.0` fails because the time must be written as an
  // integer. The `\xff` stands in an ordinary literal between two raw ones, since raw strings
  // don't process escapes.
  const std::vector<std::string> texts{
      R"({"custom":[],"custom":[],"hidden":["hypixel"]})",
      R"({"custom":[{"id":"a","id":"b"}],"hidden":["hypixel"]})",
      good + "x",
      good + "{}",
      "\xEF\xBB\xBF" + good,
      R"({"custom":[],"hidden":["hyp)"
      "\xff"
      R"(ixel"]})",
      R"({"custom":[{"addedAt":"1"}],"hidden":["hypixel"]})",
      R"({"custom":[{"addedAt":1.0}],"hidden":["hypixel"]})",
      R"({"custom":[],"hidden":[1]})",
      R"({"custom":null,"hidden":["hypixel"]})",
      R"({"custom":{},"hidden":["hypixel"]})",
      R"([[],["hypixel"],[]])",
      R"([[["a","b","c",1,"e"]],["hypixel"]])",
      R"("hypixel")",
      "",
      "{",
  };
  for (const auto& text : texts) EXPECT_EQ(load_text(text), ServerStore{}) << text;
}

TEST(ServerStoreFile, MissingOrNotAFileIsAnEmptyStore) {
  TempDir dir;
  EXPECT_EQ(load_servers(dir.path()), ServerStore{});
  // A folder under the file's name exists but can't be read as a file, and is treated like a
  // missing one.
  fs::create_directory(dir / "servers.json");
  EXPECT_EQ(load_servers(dir.path()), ServerStore{});
}

TEST(ServerStoreFile, WritesPrettyJsonInItsKeyOrder) {
  TempDir dir;
  ASSERT_TRUE(save_servers(dir.path(), {}));
  EXPECT_EQ(testing::read_text(dir / "servers.json"), "{\n  \"custom\": [],\n  \"hidden\": []\n}");
  // The quotes in the name have to be escaped on writing, and the negative time shows that the
  // field is signed and not clamped to zero.
  const ServerStore one{{{kId, "Home \"1\"", "play.example.com", -5}}, {"hypixel", kId}};
  ASSERT_TRUE(save_servers(dir.path(), one));
  EXPECT_EQ(testing::read_text(dir / "servers.json"),
            "{\n  \"custom\": [\n    {\n      \"id\": \"" + kId +
                "\",\n      \"name\": \"Home \\\"1\\\"\",\n      \"address\": "
                "\"play.example.com\",\n      \"addedAt\": -5\n    }\n  ],\n  \"hidden\": [\n"
                "    \"hypixel\",\n    \"" +
                kId + "\"\n  ]\n}");
  // Reading back what was written must give an equal store.
  EXPECT_EQ(load_servers(dir.path()), one);
}

TEST(ServerList, OwnRowsFirstThenTheFeaturedTable) {
  // `b` stands before `a` here and in the rows: the stored order is kept, not sorted by id or
  // name. The hidden id `nothing` belongs to no row and adds none.
  const ServerStore store{{{"b", "B", "b.example.com", 2}, {"a", "A", "a.example.com", 1}},
                          {"a", "minehut", "nothing"}};
  auto rows = server_entries(store);
  // Two own rows and the 14 featured ones.
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[0].id, "b");
  EXPECT_FALSE(rows[0].hidden);
  EXPECT_TRUE(rows[1].hidden);
  EXPECT_FALSE(rows[1].featured);
  EXPECT_FALSE(rows[1].category);
  const std::vector<std::string> featured{
      "hypixel", "mccisland", "cubecraft",    "wynncraft", "originrealms", "manacube", "complex",
      "pika",    "lifesteal", "purpleprison", "minemen",   "hoplite",      "minehut",  "2b2t"};
  for (std::size_t i = 0; i < featured.size(); ++i) {
    // The table begins after the two own rows, so minehut, at index 12 of the table, is row 14.
    const ServerEntry& row = rows[2 + i];
    EXPECT_EQ(row.id, featured[i]);
    EXPECT_TRUE(row.featured);
    EXPECT_EQ(row.hidden, row.id == "minehut");
    EXPECT_TRUE(row.category && row.description);
    // Every featured host must be one the player could have typed.
    auto parsed = parse_server_address(row.address);
    // Has to be an `ASSERT`, as the next line dereferences the result.
    ASSERT_TRUE(parsed) << row.address;
    EXPECT_FALSE(parsed->port) << row.address;
  }

  json::Writer w;
  write_server_entry(w, rows[1]);
  EXPECT_EQ(w.take(), R"({"id":"a","name":"A","address":"a.example.com","category":null,)"
                      R"("description":null,"featured":false,"hidden":true})");
}

TEST(ServerList, AFeaturedTableInPlaceOfTheProgramsOwn) {
  auto table = FeaturedTable::parse(
      R"([{"id":"one","name":"One","address":"127.0.0.1:25570","category":"Test",)"
      R"("description":"Answers"}])");
  ASSERT_TRUE(table) << table.error().display();
  const FeaturedTable copy = *table;
  // No own servers and one hidden id: marks apply to a replacement table just as to the built-in
  // one.
  auto rows = server_entries({{}, {"one"}}, copy.rows());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].address, "127.0.0.1:25570");
  EXPECT_TRUE(rows[0].featured && rows[0].hidden);
  // A null table selects the program's own 14 rows.
  EXPECT_EQ(featured_servers(nullptr).size(), 14u);
  // An object instead of an array, a row with keys missing, and a number where the description's
  // text belongs: each is a JSON error for the table as a whole.
  for (const char* bad : {"{}", R"([{"id":"x"}])",
                          R"([{"id":"x","name":"X","address":"a",)"
                          R"("category":"C","description":5}])"}) {
    auto parsed = FeaturedTable::parse(bad);
    ASSERT_FALSE(parsed) << bad;
    EXPECT_EQ(parsed.error().kind(), ErrorKind::Json);
  }
}

TEST(ServerList, KnownServersForThePresence) {
  TempDir dir;
  // The own server is hidden and still counts as known, which gives 1 + 14 = 15.
  ASSERT_TRUE(save_servers(dir.path(), {{{"a", "Home", "home.example.com:25566", 1}}, {"a"}}));
  auto known = known_servers(dir.path());
  ASSERT_EQ(known.size(), 15u);
  EXPECT_EQ(known[0], (std::pair<std::string, std::string>{"Home", "home.example.com:25566"}));
  EXPECT_EQ(known[1].first, "Hypixel");
  EXPECT_EQ(known[1].second, featured_servers()[0].address);
  write_text(dir / "servers.json", "{");
  // An unreadable file costs the own servers only; the featured ones remain.
  EXPECT_EQ(known_servers(dir.path()).size(), 14u);
}

TEST(ServerFields, NameIsTrimmedCountedAndCheckedBeforeTheAddress) {
  // U+3000, the ideographic space, is trimmed like the ordinary space and the tab.
  auto ok = validate_server_fields(" \u3000My server\t", "  Play.Example.com:25565 ");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->name, "My server");
  EXPECT_EQ(ok->address, "Play.Example.com:25565");

  // 48 of these letters are 96 bytes in UTF-8, so accepting them shows that the limit counts
  // characters and not bytes.
  std::string e48;
  for (int i = 0; i < 48; ++i) e48 += "é";
  EXPECT_TRUE(validate_server_fields(e48, "a"));
  EXPECT_TRUE(validate_server_fields(std::string(48, 'n'), "a"));

  // Where both fields are bad, as in the empty pair and the pair with `:x`, the message is about
  // the name, because it is checked first.
  const std::vector<std::tuple<std::string, std::string, std::string>> refused{
      {std::string(49, 'n'), "a", "Keep the name under 48 characters."},
      {e48 + "é", "a", "Keep the name under 48 characters."},
      {"  \u2003 ", "a", "Give the server a name."},
      {"", "", "Give the server a name."},
      {std::string(49, 'n'), ":x", "Keep the name under 48 characters."},
      {"Home", " ", "Enter a server address, like play.example.com"},
      {"Home", "a:0", "The port must be a number from 1 to 65535."},
  };
  for (const auto& [name, address, message] : refused) {
    auto r = validate_server_fields(name, address);
    ASSERT_FALSE(r) << name << " / " << address;
    EXPECT_EQ(r.error().display(), message) << name << " / " << address;
  }
}

TEST(ServerFields, SameAddressIgnoresOnlyAsciiCase) {
  EXPECT_TRUE(same_server_address("Play.Example.COM", "play.example.com"));
  EXPECT_FALSE(same_server_address("play.example.com", "play.example.com:25565"));
  EXPECT_FALSE(same_server_address("play.example.com", "play.example.co"));
  // In UTF-8 the second bytes of these letters are 0x89 and 0xA9, exactly 32 apart like an ASCII
  // capital and its small letter. Adding 32 to bytes outside A to Z would wrongly make them equal.
  EXPECT_FALSE(same_server_address("[É]", "[é]"));
  EXPECT_FALSE(same_server_address("a@", "a`"));  // '@' + 32 is '`', not a letter
}

}  // namespace
}  // namespace quarn
