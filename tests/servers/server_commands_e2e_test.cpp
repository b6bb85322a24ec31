// The five server list commands through the headless runner, on a data folder
// of the test's own.

#include <gtest/gtest.h>

#include <regex>

#include "support/invoke_session.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::InvokeSession;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Length of the built-in list. Row counts below are this plus the own servers in the file, so two
// added servers give 16 rows.
constexpr std::size_t kFeatured = 14;

// Each test works in a temporary folder of its own, so no stored server reaches another test. The
// order of the members matters: `data` and `file` are computed from `home`, and the session,
// declared last, is destroyed before the folder it uses.
class ServerCommands : public ::testing::Test {
 protected:
  TempDir home;
  fs::path data = home / "app.quarn.launcher";
  fs::path file = data / "servers.json";
  std::unique_ptr<InvokeSession> session;

  void SetUp() override {
    session = std::make_unique<InvokeSession>(
        std::vector<std::string>{},
        std::vector<std::string>{"XDG_DATA_HOME=" + home.path().string()});
  }

  // The value as the runner printed it, keys in the program's order.
  std::string printed(const std::string& cmd, const Value& args = Value::object()) {
    // The call has to come first: the text is looked up by the id of the latest call, so another
    // call between these two lines would return the wrong reply.
    session->ok(cmd, args);
    return session->printed(session->last_id());
  }
  Value list() { return session->ok("list_servers"); }
  std::vector<fs::path> copies() {
    std::vector<fs::path> found;
    // With an error code, opening a data folder that doesn't exist gives an empty range instead of
    // an exception, so the result is then simply no copies.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data, ec))
      if (e.path().filename().string().starts_with("servers.json.corrupt-"))
        found.push_back(e.path());
    return found;
  }
};

TEST_F(ServerCommands, NoFileListsTheFeaturedServersOnly) {
  Value rows = list();
  ASSERT_EQ(rows.size(), kFeatured);
  EXPECT_EQ(rows[0]["id"], "hypixel");
  // Index 13 is the last of the 14 rows, so both ends of the table's order are pinned.
  EXPECT_EQ(rows[13]["id"], "2b2t");
  for (const Value& row : rows) {
    EXPECT_EQ(row["featured"], true);
    EXPECT_EQ(row["hidden"], false);
  }
  std::string first = printed("list_servers");
  // Cuts the printed array after its first object: `find` stops at that object's closing brace,
  // and the 1 keeps the brace but drops the comma. The opening bracket of the array stays in the
  // text.
  first = first.substr(0, first.find("},") + 1);
  EXPECT_EQ(first, R"([{"id":"hypixel","name":"Hypixel","address":"mc.hypixel.net","category":)"
                   R"("Minigames","description":"The biggest Java network: Bed Wars, SkyBlock, )"
                   R"(SkyWars, Duels and more.","featured":true,"hidden":false})");
  EXPECT_FALSE(fs::exists(file)) << "listing writes nothing";
}

TEST_F(ServerCommands, AddTrimsStoresAndPutsTheNewestFirst) {
  // The name ends in a no-break space and the address starts with a tab, so trimming has to cover
  // more than plain spaces. The capitals in the address must survive.
  const std::string added =
      printed("add_server", {{"name", "  Home \u00a0"}, {"address", "\tPlay.Example.com:25566 "}});
  // The raw strings need the `re` delimiter because the pattern itself holds a parenthesis
  // followed by a quote, which would end a plain raw string. The id must be 32 lowercase hex
  // digits.
  const std::regex row(
      R"re(\{"id":"([0-9a-f]{32})","name":"Home","address":"Play\.Example\.com:25566",)re"
      R"re("category":null,"description":null,"featured":false,"hidden":false\})re");
  // The match results point into `added`, so that string has to stay alive while they are read.
  std::smatch m;
  ASSERT_TRUE(std::regex_match(added, m, row)) << added;
  const std::string first_id = m[1];

  Value second = session->ok("add_server", {{"name", "Second"}, {"address", "second.example.com"}});
  Value rows = list();
  ASSERT_EQ(rows.size(), kFeatured + 2);
  EXPECT_EQ(rows[0]["id"], second["id"]);
  EXPECT_EQ(rows[1]["id"], first_id);
  EXPECT_EQ(rows[2]["id"], "hypixel");

  // The file keeps the same order as the list: the newest server is at index 0, so Home, added
  // first, is at index 1.
  Value stored = json::parse_value(read_text(file)).value();
  ASSERT_EQ(stored["custom"].size(), 2u);
  EXPECT_EQ(stored["custom"][1]["name"], "Home");
  EXPECT_EQ(stored["custom"][1]["address"], "Play.Example.com:25566");
  EXPECT_GT(stored["custom"][1]["addedAt"].get<std::int64_t>(), 1'600'000'000'000);
  // Equal times are allowed, since both servers may be added within one tick of the clock.
  EXPECT_LE(stored["custom"][1]["addedAt"], stored["custom"][0]["addedAt"]);
}

TEST_F(ServerCommands, DuplicatesAreOwnAddressesInAnyAsciiCase) {
  session->ok("add_server", {{"name", "Home"}, {"address", "play.example.com"}});
  const std::string before = read_text(file);
  // The message quotes the new address, trimmed but in the case it was typed, not the stored
  // spelling.
  EXPECT_EQ(session->refused("add_server", {{"name", "Again"}, {"address", " PLAY.Example.com "}}),
            "PLAY.Example.com is already in your servers.");
  EXPECT_EQ(read_text(file), before);
  // A port makes it another address; a featured server's address is free.
  session->ok("add_server", {{"name", "Port"}, {"address", "play.example.com:25565"}});
  session->ok("add_server", {{"name", "Mine"}, {"address", "mc.hypixel.net"}});
  // Home, Port and Mine count; the refused Again does not.
  EXPECT_EQ(list().size(), kFeatured + 3);
}

TEST_F(ServerCommands, RefusedInputIsReportedAndNothingIsWritten) {
  EXPECT_EQ(session->refused("add_server", {{"name", " "}, {"address", "a"}}),
            "Give the server a name.");
  // 49 characters is the first length refused; the store's tests accept 48.
  EXPECT_EQ(session->refused("add_server", {{"name", std::string(49, 'x')}, {"address", "a"}}),
            "Keep the name under 48 characters.");
  // 65536 is one above the highest port.
  EXPECT_EQ(session->refused("add_server", {{"name", "Home"}, {"address", "a:65536"}}),
            "The port must be a number from 1 to 65535.");
  // Both the id and the name are bad here, and the name is what gets reported: the fields are
  // checked before the server is looked up.
  EXPECT_EQ(session->refused("edit_server", {{"id", "nope"}, {"name", ""}, {"address", "a"}}),
            "Give the server a name.");
  // Only own servers can be edited, so a featured id is answered like one that isn't there.
  EXPECT_EQ(
      session->refused("edit_server", {{"id", "hypixel"}, {"name", "Mine"}, {"address", "a"}}),
      "That server no longer exists.");
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(ServerCommands, EditKeepsIdPlaceAndTimeWithoutADuplicateCheck) {
  Value a = session->ok("add_server", {{"name", "A"}, {"address", "a.example.com"}});
  Value b = session->ok("add_server", {{"name", "B"}, {"address", "b.example.com"}});
  const Value before = json::parse_value(read_text(file)).value();
  // The new address equals B's in all but case, which `add_server` would refuse. An edit accepts
  // it and replies with null.
  EXPECT_TRUE(
      session->ok("edit_server", {{"id", a["id"]}, {"name", " A2 "}, {"address", "B.example.com"}})
          .is_null());
  const Value after = json::parse_value(read_text(file)).value();
  ASSERT_EQ(after["custom"].size(), 2u);
  // A was added first and so sits at index 1; B at index 0 must come through the edit unchanged.
  EXPECT_EQ(after["custom"][0], before["custom"][0]);
  EXPECT_EQ(after["custom"][1]["id"], a["id"]);
  EXPECT_EQ(after["custom"][1]["name"], "A2");
  EXPECT_EQ(after["custom"][1]["address"], "B.example.com");
  EXPECT_EQ(after["custom"][1]["addedAt"], before["custom"][1]["addedAt"]);
}

TEST_F(ServerCommands, HiddenMarksForOwnAndFeaturedRows) {
  Value own = session->ok("add_server", {{"name", "Home"}, {"address", "play.example.com"}});
  EXPECT_TRUE(session->ok("set_server_hidden", {{"id", "minehut"}, {"hidden", true}}).is_null());
  // Hiding a row twice must not store its id twice, as the three-entry list below shows.
  session->ok("set_server_hidden", {{"id", "minehut"}, {"hidden", true}});
  session->ok("set_server_hidden", {{"id", own["id"]}, {"hidden", true}});
  // Ids are not checked against the rows: an unknown one is stored like the others.
  session->ok("set_server_hidden", {{"id", "no-such-row"}, {"hidden", true}});
  EXPECT_EQ(json::parse_value(read_text(file)).value()["hidden"],
            (Value{"minehut", own["id"], "no-such-row"}));
  Value rows = list();
  EXPECT_EQ(rows[0]["hidden"], true);
  // The own server takes row 0 and pushes the table down by one: minehut is at index 12 of the
  // table, so it is row 13 here.
  EXPECT_EQ(rows[13]["id"], "minehut");
  EXPECT_EQ(rows[13]["hidden"], true);
  EXPECT_EQ(rows[12]["hidden"], false);

  session->ok("set_server_hidden", {{"id", "minehut"}, {"hidden", false}});
  EXPECT_EQ(list()[13]["hidden"], false);

  // Removing a hidden own server takes its mark too; a featured id only
  // loses its mark.
  session->ok("remove_server", {{"id", own["id"]}});
  // The own id went with its server and minehut was unhidden above, which leaves the unknown id.
  EXPECT_EQ(json::parse_value(read_text(file)).value()["hidden"], (Value{"no-such-row"}));
  EXPECT_EQ(list().size(), kFeatured);
}

TEST_F(ServerCommands, RemoveAndUnhideEveryOccurrence) {
  // The file uses the short array form for its servers and holds repeats that the commands would
  // not create themselves: id `x` on two servers and `hypixel` hidden twice.
  write_text(file, R"({"custom":[["x","X","x.example.com",1],["y","Y","y.example.com",2],
                        ["x","X again","x2.example.com",3]],
                       "hidden":["hypixel","x","hypixel","2b2t"]})");
  session->ok("set_server_hidden", {{"id", "hypixel"}, {"hidden", false}});
  // Takes out both servers with id `x` and the hidden mark `x`. With both `hypixel` marks gone as
  // well, `y` and `2b2t` remain, and the save turns the array form into objects.
  session->ok("remove_server", {{"id", "x"}});
  EXPECT_EQ(read_text(file),
            "{\n  \"custom\": [\n    {\n      \"id\": \"y\",\n      \"name\": \"Y\",\n"
            "      \"address\": \"y.example.com\",\n      \"addedAt\": 2\n    }\n  ],\n"
            "  \"hidden\": [\n    \"2b2t\"\n  ]\n}");
  // An unknown id still rewrites the file.
  fs::remove(file);
  // The store is read again for each command: `y` was in the file just deleted and does not come
  // back.
  EXPECT_TRUE(session->ok("remove_server", {{"id", "nothing"}}).is_null());
  EXPECT_EQ(read_text(file), "{\n  \"custom\": [],\n  \"hidden\": []\n}");
}

TEST_F(ServerCommands, AnUnreadableFileIsKeptAsideByTheFirstChange) {
  // The repeated `custom` key makes the file unreadable. A parser that let the last key win would
  // see an empty list, and the player's server would be lost without a trace.
  const std::string damaged = R"({"custom":[["x","Mine","mine.example.com",1]],"custom":[]})";
  write_text(file, damaged);
  EXPECT_EQ(list().size(), kFeatured);
  // This id was never hidden, so the command alters no entry. It still saves, and that is enough
  // to set the damaged file aside first.
  session->ok("set_server_hidden", {{"id", "nope"}, {"hidden", false}});
  auto kept = copies();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(read_text(kept[0]), damaged);
  // The new file starts from an empty store; nothing is salvaged from the damaged text.
  EXPECT_EQ(read_text(file), "{\n  \"custom\": [],\n  \"hidden\": []\n}");

  session->ok("add_server", {{"name", "Home"}, {"address", "play.example.com"}});
  EXPECT_EQ(copies().size(), 1u) << "a readable file is not copied";
  EXPECT_EQ(list().size(), kFeatured + 1);
}

TEST_F(ServerCommands, OnlyChangesKeepACopyAndARefusedChangeNone) {
  write_text(file, "not json");
  list();
  // The fields are checked before the file is touched, so a refused add neither copies nor
  // replaces the unreadable text.
  EXPECT_EQ(session->refused("add_server", {{"name", ""}, {"address", "a"}}),
            "Give the server a name.");
  EXPECT_TRUE(copies().empty());
  EXPECT_EQ(read_text(file), "not json");
}

// A file too large to read cannot be copied either: the change must then
// leave it alone rather than save over it.
TEST_F(ServerCommands, AChangeFailsWhenTheCopyCannotBeMade) {
  // 17 << 20 is 17,825,792 characters inside well-formed JSON, so it is the size alone that makes
  // the file unreadable.
  const std::string huge = "{\"custom\":[],\"hidden\":[\"" + std::string(17 << 20, 'h') + "\"]}";
  write_text(file, huge);
  Value rows = list();
  EXPECT_EQ(rows.size(), kFeatured);
  const std::string message =
      session->refused("add_server", {{"name", "Home"}, {"address", "play.example.com"}});
  EXPECT_TRUE(message.starts_with("File error: ")) << message;
  EXPECT_FALSE(session->refused("remove_server", {{"id", "x"}}).empty());
  EXPECT_FALSE(session->refused("set_server_hidden", {{"id", "x"}, {"hidden", true}}).empty());
  EXPECT_TRUE(copies().empty());
  EXPECT_EQ(fs::file_size(file), huge.size());
  // Compared inside `EXPECT_TRUE` because `EXPECT_EQ` would print both texts, some 17 MiB each, on
  // a failure.
  EXPECT_TRUE(read_text(file) == huge);
  EXPECT_EQ(list().size(), kFeatured);
}

}  // namespace
}  // namespace quarn
