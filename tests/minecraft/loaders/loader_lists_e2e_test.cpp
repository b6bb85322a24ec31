// The loader version and game-version lists through the headless runner,
// against the loopback mirror's loader documents.

#include <gtest/gtest.h>

#include <set>

#include "support/game_mirror.hpp"
#include "support/invoke_session.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::GameMirror;
using testing::InvokeSession;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Overwritten below with a document of another shape. The two Forge paths after it serve for
// counting requests.
const std::string kFabricList = "/fabric/v2/versions/loader/1.20.1";
const std::string kForgeMap = std::string(GameMirror::kForgeFiles) + "/maven-metadata.json";
const std::string kForgePromos = std::string(GameMirror::kForgeFiles) + "/promotions_slim.json";

// Members initialise in the order written: home has to come before the paths built from it. The
// session is declared last, so it is destroyed first, while the mirror and the temporary directory
// it works with still exist.
class LoaderLists : public ::testing::Test {
 protected:
  GameMirror mirror;
  TempDir home;
  fs::path data = home / "app.quarn.launcher";
  fs::path cache = data / "cache";
  fs::path endpoints = home / "endpoints.json";
  std::unique_ptr<InvokeSession> session;

  // The endpoints file has to be on disk before the session is made, because the runner gets its
  // path as an argument. XDG_DATA_HOME points at the temporary directory, which puts the program's
  // data under home / "app.quarn.launcher", where data and cache look for it.
  void SetUp() override {
    write_text(endpoints, mirror.endpoints_json());
    session = std::make_unique<InvokeSession>(
        std::vector<std::string>{"--endpoints", endpoints.string()},
        std::vector<std::string>{"XDG_DATA_HOME=" + home.path().string()});
  }

  // The reply's value as the runner printed it (keys in the program's order).
  std::string versions(const std::string& loader, const std::string& game) {
    // The parsed reply serves to tell success from failure; what is returned is the raw text, so
    // comparisons also cover key order and spacing. A failure comes back as "error: ..." text,
    // which cannot equal a list because a list starts with "[". last_id() refers to the latest
    // request, so no other ask may come in between.
    Value reply = session->ask("list_loader_versions", {{"loader", loader}, {"gameVersion", game}});
    if (reply["ok"] != true) return "error: " + reply["error"].get<std::string>();
    return session->printed(session->last_id());
  }
  // Returns the parsed value, since these lists are plain strings with no key order to check. A
  // failure turns into a JSON string, which is unequal to any array.
  Value games(const std::string& loader) {
    Value reply = session->ask("list_loader_game_versions", {{"loader", loader}});
    if (reply["ok"] != true) return "error: " + reply["error"].get<std::string>();
    return reply["value"];
  }
  // Paths are relative to data and include directories, which is why "cache" itself appears in the
  // expected sets. With the error code given, a missing data directory yields an empty set instead
  // of an exception.
  std::set<std::string> cache_files() {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(data, ec))
      names.insert(fs::relative(e.path(), data).string());
    return names;
  }
};

// Builds one row exactly as the runner prints it: version, stable, recommended, without spaces. A
// different key order here would fail each comparison of a non-empty list.
std::string row(const std::string& version, bool stable, bool recommended) {
  return R"({"version":")" + version + R"(","stable":)" + (stable ? "true" : "false") +
         R"(,"recommended":)" + (recommended ? "true" : "false") + "}";
}

TEST_F(LoaderLists, EachLoaderFromItsDocuments) {
  struct Case {
    const char *loader, *game;
    std::vector<std::string> rows;
  } cases[] = {
      // Newest first; the null and the unstated marks count by the "beta"
      // rule; the unreadable elements are left out.
      {"fabric",
       "1.20.1",
       {row("0.15.0-beta.2", false, false), row("0.14.22", true, true), row("0.14.21", true, false),
        row("0.14.9", true, false)}},
      {"quilt",
       "1.20.1",
       {row("0.21.0-beta.3", false, false), row("0.20.2", true, true), row("0.19.2", true, false)}},
      // Last first, the game version's prefix taken off, the promotion marked.
      {"forge",
       "1.20.1",
       {row("47.3.0", true, false), row("47.2.0", true, true), row("47.1.0", true, false)}},
      // A promotion that names no listed version: the first row.
      {"forge", "1.7.10", {row("10.13.4.1614-1.7.10", true, true)}},
      {"neoforge", "1.20.1", {row("20.1.4-beta", false, false), row("20.1.3", true, true)}},
      {"neoforge", "1.20.4", {row("20.4.237", true, true), row("20.4.80-beta", false, false)}},
      {"neoforge", "1.21.1", {row("21.1.1", true, true)}},
  };
  // The rows are joined into one JSON array text. A size above 1 means that something already
  // follows the "[", so the comma goes before the second row and later ones: "[a", then "[a,b".
  for (const auto& c : cases) {
    std::string expected = "[";
    for (const auto& r : c.rows) expected += (expected.size() > 1 ? "," : "") + r;
    EXPECT_EQ(versions(c.loader, c.game), expected + "]") << c.loader << " " << c.game;
  }

  EXPECT_EQ(games("fabric"), Value({"23w31a", "1.20.1", "1.19.4", "1.14"}));
  EXPECT_EQ(games("quilt"), Value({"23w31a", "1.20.1", "1.20"}));
  Value forge = games("forge");
  // Compared as a set, so the order of Forge's game versions is left open, while the other three
  // loaders are held to an exact order.
  EXPECT_EQ(std::set<std::string>(forge.begin(), forge.end()),
            (std::set<std::string>{"1.20.1", "1.7.10"}));
  EXPECT_EQ(games("neoforge"), Value({"1.20.1", "1.20.4", "1.21.1"}));

  // An exact set, so a leftover temporary file would fail as well. Fabric and Quilt keep one
  // loader file per game version plus a game list. NeoForge's three version lists and its game
  // list share one file, and Forge works from two, whichever game version is asked for.
  EXPECT_EQ(cache_files(),
            (std::set<std::string>{"cache", "cache/fabric-loader-1.20.1.json",
                                   "cache/quilt-loader-1.20.1.json", "cache/forge-metadata.json",
                                   "cache/forge-promotions.json", "cache/neoforge-versions.json",
                                   "cache/fabric-game.json", "cache/quilt-game.json"}));
}

TEST_F(LoaderLists, NamesAndVersionsWithoutAListAskNobody) {
  // Loader names match exactly: another case or a trailing space gives an empty list, not an
  // error.
  for (const char* loader : {"Fabric", "vanilla", "", "NEOFORGE", "forge "}) {
    EXPECT_EQ(versions(loader, "1.20.1"), "[]") << loader;
    EXPECT_EQ(games(loader), Value::array()) << loader;
  }
  // No NeoForge version prefix can be formed from these game versions, so the answer is empty
  // before any document is needed.
  for (const char* game : {"24.1", "1", "", "24w14a"})
    EXPECT_EQ(versions("neoforge", game), "[]") << game;
  // Has to be checked before the Forge call below, which does fetch. Even the cache directory is
  // not created for the calls above.
  EXPECT_EQ(mirror.total_hits(), 0u);
  EXPECT_FALSE(fs::exists(cache));

  // Forge says nothing of a version until both of its documents are in.
  EXPECT_EQ(versions("forge", "1.12.2"), "[]");
  EXPECT_EQ(mirror.hits(kForgeMap), 1u);
  EXPECT_EQ(mirror.hits(kForgePromos), 1u);
  EXPECT_TRUE(fs::exists(cache / "forge-promotions.json"));

  // A missing gameVersion is a refused call, unlike an unknown value, which gets an empty list.
  session->refused("list_loader_versions", {{"loader", "fabric"}});
}

TEST_F(LoaderLists, OfflineTheLastListsStandIn) {
  // These calls fill the cache while the mirror still answers. The later comparisons are against
  // their exact text, so a list rebuilt from the stored documents must have the same rows, order
  // and marks.
  const std::string fabric = versions("fabric", "1.20.1");
  const std::string forge = versions("forge", "1.20.1");
  const std::string neoforge = versions("neoforge", "1.20.1");
  const Value fabric_games = games("fabric");
  mirror.set_offline(true);
  EXPECT_EQ(versions("fabric", "1.20.1"), fabric);
  EXPECT_EQ(versions("forge", "1.20.1"), forge);
  EXPECT_EQ(versions("neoforge", "1.20.1"), neoforge);
  EXPECT_EQ(games("fabric"), fabric_games);
  // Never fetched: the service's answer.
  std::string quilt = versions("quilt", "1.20.1");
  // With no stored copy to fall back on, the failure reaches the caller. The offline mirror still
  // answers, with status 503, so the message carries that status.
  EXPECT_TRUE(quilt.starts_with("error: ") && quilt.find("returned 503") != std::string::npos)
      << quilt;
}

TEST_F(LoaderLists, ADocumentOfAnotherShapeFailsAndLeavesTheLastGoodCopy) {
  const std::string good = versions("fabric", "1.20.1");
  const std::string kept = read_text(cache / "fabric-loader-1.20.1.json");
  // A list starts with "[" and a failure with "e", so this stops the test before it reads a file
  // that a failed fetch would not have stored.
  ASSERT_EQ(versions("neoforge", "1.20.1").front(), '[');
  const std::string kept_neo = read_text(cache / "neoforge-versions.json");

  // Valid JSON of the wrong shape: an object where an array belongs, then a string where the
  // versions array belongs. A stored copy exists for both, yet the calls report the error: the
  // fallback covers a service that fails, not one that answers with unexpected data.
  mirror.put(kFabricList, R"({"loader": {"version": "0.14.22"}})");
  mirror.put(GameMirror::kNeoForgeVersions, R"({"versions": "20.1.3"})");
  EXPECT_EQ(versions("fabric", "1.20.1"),
            "error: Unexpected data: invalid type: map, expected a sequence");
  EXPECT_EQ(versions("neoforge", "1.20.1"),
            "error: Unexpected data: invalid type: string \"20.1.3\", expected a sequence");
  // The stored bytes must be unchanged, so a reply has to pass its shape check before it may
  // replace the file.
  EXPECT_EQ(read_text(cache / "fabric-loader-1.20.1.json"), kept);
  EXPECT_EQ(read_text(cache / "neoforge-versions.json"), kept_neo);

  mirror.set_offline(true);
  EXPECT_EQ(versions("fabric", "1.20.1"), good);
}

TEST_F(LoaderLists, TheGameVersionIsOneSegmentAndNeverACachePath) {
  // Served where the encoded segment lands once the mirror decodes it; sent
  // as it came, the "/.." would climb and "?" would start a query.
  const std::string list = R"([{"loader": {"version": "0.14.22", "stable": true}}])";
  // Joined into a cache file name this would give cache/fabric-loader-1.20.1/../../evil.json. The
  // first ".." returns to cache and the second to data, so it would end at data/evil.json, the
  // spot where a file is planted below.
  const std::string climbing = "1.20.1/../../evil";
  const std::string backslash = "1.20.1\\evil";
  const std::string question = "1.20.1?x";
  for (const auto& game : {climbing, backslash, question})
    mirror.put("/fabric/v2/versions/loader/" + game, list);

  const std::string expected = "[" + row("0.14.22", true, true) + "]";
  for (const auto& game : {climbing, backslash}) {
    // Clears the record of earlier requests, so that the comparison proves one request for this
    // name, to exactly this path.
    mirror.reset_hits();
    EXPECT_EQ(versions("fabric", game), expected) << game;
    EXPECT_EQ(mirror.requested(), std::vector<std::string>{"/fabric/v2/versions/loader/" + game});
  }
  // A question mark is an ordinary character in a file name here, so this list does get a cache
  // file, the single one in the set below. The names with a slash or a backslash are fetched but
  // leave no file.
  EXPECT_EQ(versions("fabric", question), expected);
  // Nothing stored for any of them, in the cache or beside it.
  EXPECT_EQ(cache_files(), (std::set<std::string>{"cache", "cache/fabric-loader-1.20.1?x.json"}));

  // Offline, a planted file where the climbing name leads is not read.
  write_text(data / "evil.json", list);
  // The planted file holds a valid list, so reading it would produce a normal answer. The expected
  // error shows that the name is kept from cache reads as well as from writes.
  mirror.set_offline(true);
  EXPECT_EQ(versions("fabric", climbing).find("error: "), 0u);
}

TEST_F(LoaderLists, AnInstallWithoutALoaderVersionTakesTheRecommendedOne) {
  // A null loaderVersion leaves the choice to the install. The id from this reply is needed by the
  // calls that follow, hence the assertion before it is read.
  Value made = session->ask("create_instance", {{"req",
                                                 {{"name", "Fab"},
                                                  {"gameVersion", "1.20.1"},
                                                  {"loader", "fabric"},
                                                  {"loaderVersion", nullptr},
                                                  {"icon", "grass"}}}});
  ASSERT_EQ(made["ok"], true) << made;
  const Value id = made["value"]["id"];
  ASSERT_EQ(session->ask("install_instance_cmd", {{"id", id}, {"verify", false}})["ok"], true);
  // The install command's reply does not mean the work is done, so the test waits for a task
  // update whose state is no longer "running". The event name is tested first: lines without one
  // give "", and the payload is looked at just for task updates.
  Value done = session->wait_for(
      [](const Value& l) {
        return l.value("event", "") == "task://update" && l["payload"]["state"] != "running";
      },
      std::chrono::seconds(60));
  ASSERT_EQ(done["payload"]["state"], "done") << session->raw();
  Value instance = session->ok("get_instance", {{"id", id}});
  // The recommended row of the Fabric list, not its first row, which is 0.15.0-beta.2. The
  // installed version's name then combines loader, loader version and game version.
  EXPECT_EQ(instance["loaderVersion"], "0.14.22");
  EXPECT_EQ(instance["installedVersion"], "fabric-loader-0.14.22-1.20.1");
}

}  // namespace
}  // namespace quarn
