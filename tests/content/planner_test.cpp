// The install planner against the loopback Modrinth with the shared
// catalogue: one row per situation the player can meet, each checked for
// the files, the three sentence lists and how many requests it cost.

#include "content/planner.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

#include "commands/contexts.hpp"
#include "content/content_index.hpp"
#include "instances/store.hpp"
#include "net/endpoints.hpp"
#include "state/app_state.hpp"
#include "support/modrinth_catalogue.hpp"
#include "support/modrinth_service.hpp"
#include "support/temp_dir.hpp"
#include "support/test_state.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
namespace cat = testing::catalogue;
using json::Value;
using testing::ModrinthService;
using testing::RawReply;
using testing::TestApp;
using testing::write_text;
using Texts = std::vector<std::string>;

// One index entry to save before a row runs. It describes only what content.json says; no matching
// file is put in the game folder.
struct Installed {
  // Path relative to the game folder with forward slashes, as the index keys it. An update returns
  // this text in "replaces".
  std::string key;
  std::string project_id;
  // Compared with the version the planner picks: equal means up to date, anything else an update.
  // Null equals no version, so Twin A, saved without one, is planned again over mods/twin.jar.
  std::optional<std::string> version_id;
  // The name used when a sentence speaks of the installed copy, as in "Nightfall (mine) is already
  // installed" or "incompatible with My Glow".
  std::string title;
};

// One planner call and all that is expected of it. Rows are filled by position, so the order of
// the fields matters; the last three have defaults and most rows stop at the request count. A row
// that needs a later field must write {} for those before it.
struct Row {
  const char* name;
  std::string loader;
  std::string game_version;
  Value requests;
  Texts files;  // "title|versionId|fileName|kind|reason|requiredBy|replaces", "-" for null
  // Warnings name a project by the request's title or, without one, by its id: Shade's warnings
  // say SHADE001, or Shadow when the request was titled so, while the planned file is called Shade
  // in both cases.
  Texts warnings;
  // Here a bare id gives way to the title from the project lookup, "Shade is marked as
  // incompatible with Glow", but a title from the request stays: "Shadow is marked as incompatible
  // with My Glow".
  Texts conflicts;
  // Holds requested projects that yield no file, including those already up to date. A dependency
  // that can't be met goes to the conflicts instead, unless it was itself requested and skipped
  // before.
  Texts skipped;
  // All requests the service received, the final project lookup included. A mod on vanilla costs
  // none: the 2 of that row are the pack's listing and the lookup. A pack without a match for the
  // game version is listed a second time unfiltered, which makes the 3 of the "Sun" row.
  std::size_t requests_made;
  std::vector<Installed> installed = {};
  // Runs last before the call, once the instance and its index are saved, to change the service's
  // answers or the game folder.
  std::function<void(ModrinthService&, const fs::path& game)> before = {};
  // When set, the call must fail with exactly this text, and the four lists of the row are not
  // compared.
  std::optional<std::string> error = std::nullopt;
};

// Leaves the title member out altogether when none is given, which is how a row reaches the
// fallback to the project id in sentences.
Value mod(const std::string& id, std::optional<std::string> title = std::nullopt) {
  Value r = {{"projectId", id}, {"projectType", "mod"}};
  if (title) r["title"] = *title;
  return r;
}

// A version id makes the planner take that version and no other: an alpha is accepted without the
// beta warning, and one not marked for the game version is planned with a warning.
Value pinned(const std::string& id, const std::string& version, const std::string& title) {
  return {{"projectId", id}, {"versionId", version}, {"projectType", "mod"}, {"title", title}};
}

// For packs and shaders, whose kind decides how versions are listed: a resource pack needs no mod
// loader, and a shader is listed with the shader loaders instead of the instance's own.
Value of_kind(const std::string& id, const std::string& kind, const std::string& title) {
  return {{"projectId", id}, {"projectType", kind}, {"title", title}};
}

// Keeps null apart from an empty string: null gives "-", while "" would leave nothing between the
// bars and fail the comparison.
std::string text_or_dash(const Value& v) {
  return v.is_null() ? "-" : v.get<std::string>();
}

// A planned file in one line; a missing sha512 or icon is marked at the end.
std::string summary(const Value& f) {
  // The order here must stay that of the expected lines in the rows. A Loom line ends
  // "dependency|Glow|-": required by Glow, replacing nothing.
  std::string out = fmt::format("{}|{}|{}|{}|{}|{}|{}", f["title"].get<std::string>(),
                                f["versionId"].get<std::string>(), f["fileName"].get<std::string>(),
                                f["projectType"].get<std::string>(), f["reason"].get<std::string>(),
                                text_or_dash(f["requiredBy"]), text_or_dash(f["replaces"]));
  // Only an absence is marked, so ordinary rows stay free of hashes and icon links. Quilt's Glow
  // ends in "|no sha512"; after a failed project lookup both files end in "|no icon".
  if (f["sha512"].is_null()) out += "|no sha512";
  if (f["iconUrl"].is_null()) out += "|no icon";
  return out;
}

// Keeps the reply's order, so comparing the result with a row also checks in which order the
// sentences were made.
Texts texts(const Value& list) {
  Texts out;
  for (const auto& t : list) out.push_back(t.get<std::string>());
  return out;
}

Texts summaries(const Value& files) {
  Texts out;
  for (const auto& f : files) out.push_back(summary(f));
  return out;
}

// Expected in full for an answer of status 429, whichever project's listing it met.
const char* kRateLimited = "Modrinth is rate-limiting requests. Wait a few seconds and try again.";

// Sends every row through the plan_install command rather than the planner itself, so loading the
// instance and its index and encoding the reply are exercised too. The sentences are compared
// whole: changing one word of them in the planner means changing the rows here.
TEST(Planner, EachSituationPlansTheFilesAndSentencesInOrder) {
  // Usable only where Glow is what brings Loom in, since the line names Glow as requiredBy. The
  // row that requests Loom itself writes its own line with "requested" and no parent.
  const std::string loom = "Loom API|loom-api-0.102.0|loom-api-0.102.0.jar|mod|dependency|Glow|-";
  const std::string glow = "Glow|glow-1.4.3-fabric|glow-1.4.3.jar|mod|requested|-|-";
  // How the counts arise: a request costs one call, to list versions or fetch a pinned one, a
  // dependency neither planned nor installed costs its listing, and one project lookup ends a run
  // that has files. Glow alone: its list, Loom's list, the lookup, 3. Glow twice by id and once by
  // slug: the repeated id is free, but the slug is listed before it proves to be the same project,
  // 4. Nightfall up to date: no file, so no lookup, 1.
  const Row rows[] = {
      {"an empty request list asks nothing", "fabric", "1.21.1", Value::array(), {}, {}, {}, {}, 0},
      {"the primary file, and a dependency's first file when none is primary; requiredBy an id "
       "becomes the title",
       "fabric",
       "1.21.1",
       {mod(cat::kGlow)},
       {glow, loom},
       {},
       {},
       {},
       3},
      {"the same project twice, by id then slug, is one file",
       "fabric",
       "1.21.1",
       {mod(cat::kGlow), mod(cat::kGlow), mod("glow")},
       {glow, loom},
       {},
       {},
       {},
       4},
      {"a slug request takes the place of a dependency by id",
       "fabric",
       "1.21.1",
       {mod("loom-api"), mod(cat::kGlow)},
       {"Loom API|loom-api-0.102.0|loom-api-0.102.0.jar|mod|requested|-|-", glow},
       {},
       {},
       {},
       3},
      {"two requested projects requiring each other are both requested",
       "fabric",
       "1.21.1",
       {mod(cat::kTwinA), mod(cat::kTwinB)},
       {"Twin A|twin-a-1.0|twin-a-1.0.jar|mod|requested|-|-",
        "Twin B|twin-b-1.0|twin-b-1.0.jar|mod|requested|-|-"},
       {},
       {},
       {},
       3},
      {"a requirement cycle ends",
       "fabric",
       "1.21.1",
       {mod(cat::kTwinA)},
       {"Twin A|twin-a-1.0|twin-a-1.0.jar|mod|requested|-|-",
        "Twin B|twin-b-1.0|twin-b-1.0.jar|mod|dependency|Twin A|-"},
       {},
       {},
       {},
       3},
      {"vanilla: a mod needs a loader, a pack is planned normally",
       "vanilla",
       "1.20.4",
       {mod(cat::kGlow, "Glow"), of_kind(cat::kSoftLight, "resourcepack", "Soft Light")},
       {"Soft Light|soft-light-1.2|soft-light-1.2.zip|resourcepack|requested|-|-"},
       {},
       {},
       {"Glow: mods need a mod loader. Create a Fabric or NeoForge instance, or change this "
        "instance's loader."},
       2},
      {"no version for the loader, none at all for a pack",
       "neoforge",
       "1.21.1",
       {mod(cat::kGlow, "Glow"), of_kind(cat::kBarePack, "resourcepack", "Bare Pack")},
       {},
       {},
       {},
       {"Glow has no version for NeoForge on Minecraft 1.21.1.",
        "Bare Pack has no version for this on Minecraft 1.21.1."},
       3},
      {"a pack not marked for the game version comes from the unfiltered list",
       "fabric",
       "1.21.1",
       {of_kind(cat::kSoftLight, "resourcepack", "Sun")},
       {"Soft Light|soft-light-1.2|soft-light-1.2.zip|resourcepack|requested|-|-"},
       {"Sun isn't marked for Minecraft 1.21.1; installing its latest version anyway."},
       {},
       {},
       3},
      {"a shader pack is listed with the shader loaders",
       "fabric",
       "1.21.1",
       {of_kind(cat::kLumen, "shader", "Lumen")},
       {"Lumen Shaders|lumen-1.0|lumen-1.0.zip|shader|requested|-|-"},
       {},
       {},
       {},
       2},
      {"quilt lists quilt and fabric; a file without sha512",
       "quilt",
       "1.21.1",
       {mod(cat::kGlow)},
       {"Glow|glow-1.4.3-quilt|glow-1.4.3-quilt.jar|mod|requested|-|-|no sha512"},
       {},
       {},
       {},
       2},
      {"only betas: the first listed, with a warning; the project again, pinned, leaves no trace",
       "fabric",
       "1.21.1",
       {mod(cat::kNightfall, "Night"),
        pinned(cat::kNightfall, cat::kNightfallAlpha, "Night alpha")},
       {"Nightfall|nightfall-2.0.0-beta.3|nightfall-2.0.0-beta.3.jar|mod|requested|-|-"},
       {"Night: only beta/alpha versions are available (2.0.0-beta.3)."},
       {},
       {},
       2},
      {"a pinned alpha alone, planned without warning",
       "fabric",
       "1.21.1",
       {pinned(cat::kNightfall, cat::kNightfallAlpha, "Night")},
       {"Nightfall|nightfall-2.0.0-alpha.1|nightfall-2.0.0-alpha.1.jar|mod|requested|-|-"},
       {},
       {},
       {},
       2},
      {"a pinned version not marked for the game version warns",
       "fabric",
       "1.21.1",
       {pinned(cat::kGlow, cat::kGlowOld, "Glow")},
       {"Glow|glow-1.4.2|glow-1.4.2.jar|mod|requested|-|-", loom},
       {"Glow 1.4.2 isn't marked as compatible with Minecraft 1.21.1."},
       {},
       {},
       3},
      {"a pinned version that can't be fetched has no version",
       "fabric",
       "1.21.1",
       {pinned(cat::kGlow, "gone", "Glow")},
       {},
       {},
       {},
       {"Glow has no version for Fabric on Minecraft 1.21.1."},
       1},
      {"installed in the newest beta: the warning comes first, then up to date",
       "fabric",
       "1.21.1",
       {mod(cat::kNightfall, "Night")},
       {},
       {"Night: only beta/alpha versions are available (2.0.0-beta.3)."},
       {},
       {"Nightfall (mine) is already installed and up to date."},
       1,
       {{"mods/night.jar", cat::kNightfall, cat::kNightfallBeta, "Nightfall (mine)"}}},
      {"installed in another version, or in none, is an update of its key",
       "fabric",
       "1.21.1",
       {mod(cat::kGlow), mod(cat::kTwinA)},
       {"Glow|glow-1.4.3-fabric|glow-1.4.3.jar|mod|update|-|mods/glow-old.jar",
        "Twin A|twin-a-1.0|twin-a-1.0.jar|mod|update|-|mods/twin.jar", loom},
       {},
       {},
       {},
       4,
       {{"mods/glow-old.jar", cat::kGlow, cat::kGlowOld, "Glow"},
        {"mods/twin.jar", cat::kTwinA, std::nullopt, "Twin"},
        {"mods/twin-b.jar", cat::kTwinB, cat::kTwinBVersion, "Twin B"}}},
      {"an installed dependency, in any version, is left alone and never asked for",
       "fabric",
       "1.21.1",
       {mod(cat::kGlow)},
       {glow},
       {},
       {},
       {},
       2,
       {{"mods/loom.jar", cat::kLoomApi, cat::kLoomApiOld, "Loom"}}},
      {"only the index counts: a file put in by hand is no installed content",
       "fabric",
       "1.21.1",
       {mod(cat::kGlow)},
       {glow, loom},
       {},
       {},
       {},
       3,
       {},
       [](ModrinthService&, const fs::path& game) {
         // Same name and same bytes as the file to be planned, yet Glow is still planned as
         // "requested" and replaces nothing, because no index entry mentions it.
         write_text(game / "mods/glow-1.4.3.jar", cat::file_bytes("glow-1.4.3.jar"));
       }},
      {"a dependency without a version is a conflict; a file-name-only one a warning",
       "fabric",
       "1.21.1",
       {mod(cat::kEmber, "Ember")},
       {"Ember|ember-0.5|ember-0.5.jar|mod|requested|-|-"},
       {"Ember needs basis-core.jar, which isn't on Modrinth. Install it manually."},
       {"Ember needs BASIS001, but has no version for Fabric on Minecraft 1.21.1."},
       {},
       3},
      {"a requested project skipped earlier is no conflict as a dependency",
       "fabric",
       "1.21.1",
       {mod(cat::kBasis, "Basis"), mod(cat::kEmber, "Ember")},
       {"Ember|ember-0.5|ember-0.5.jar|mod|requested|-|-"},
       {"Ember needs basis-core.jar, which isn't on Modrinth. Install it manually."},
       {},
       {"Basis has no version for Fabric on Minecraft 1.21.1."},
       3},
      {"a dependency known by nothing, and one whose version can't be fetched",
       "fabric",
       "1.21.1",
       {mod(cat::kShade)},
       {"Shade|shade-3.1|shade-3.1.jar|mod|requested|-|-"},
       {"SHADE001 needs an external file, which isn't on Modrinth. Install it manually.",
        "SHADE001 needs shade-core.jar, which isn't on Modrinth. Install it manually."},
       {},
       {},
       3},
      {"incompatible with a planned project, the declaring id named by its title",
       "fabric",
       "1.21.1",
       {mod(cat::kShade), mod(cat::kGlow)},
       {"Shade|shade-3.1|shade-3.1.jar|mod|requested|-|-", glow, loom},
       {"SHADE001 needs an external file, which isn't on Modrinth. Install it manually.",
        "SHADE001 needs shade-core.jar, which isn't on Modrinth. Install it manually."},
       {"Shade is marked as incompatible with Glow."},
       {},
       5},
      {"incompatible with an installed project, named by its entry",
       "fabric",
       "1.21.1",
       {mod(cat::kShade, "Shadow")},
       {"Shade|shade-3.1|shade-3.1.jar|mod|requested|-|-"},
       {"Shadow needs an external file, which isn't on Modrinth. Install it manually.",
        "Shadow needs shade-core.jar, which isn't on Modrinth. Install it manually."},
       {"Shadow is marked as incompatible with My Glow."},
       {},
       3,
       {{"mods/glow.jar", cat::kGlow, cat::kGlowFabric, "My Glow"}}},
      {"a version without files is skipped",
       "fabric",
       "1.21.1",
       {mod(cat::kHollow, "Hollow")},
       {},
       {},
       {},
       {"Hollow has no downloadable file."},
       1},
      {"a dependency by version id only is fetched for its project",
       "forge",
       "1.21.1",
       {mod(cat::kGlow, "Glow")},
       {"Glow|glow-1.4.3-forge|glow-1.4.3-forge.jar|mod|requested|-|-",
        "Basis|basis-2.0-forge|basis-2.0-forge.jar|mod|dependency|Glow|-"},
       {},
       {},
       {},
       4},
      {"a failed project lookup leaves display names and no icons",
       "fabric",
       "1.21.1",
       {mod(cat::kGlow, "Shiny")},
       {"Shiny|glow-1.4.3-fabric|glow-1.4.3.jar|mod|requested|-|-|no icon",
        "LOOMAPI1|loom-api-0.102.0|loom-api-0.102.0.jar|mod|dependency|Shiny|-|no icon"},
       {},
       {},
       {},
       3,
       {},
       [](ModrinthService& mr, const fs::path&) {
         // A failed lookup of titles and icons does not fail the plan. Glow keeps the request's
         // title, Shiny, also as requiredBy; Loom, which has no request, is left with its id as
         // title.
         mr.answer_next("/projects", RawReply::text(500, "down"));
       }},
      {"a rate-limited listing fails the run",
       "fabric",
       "1.21.1",
       {mod(cat::kGlow)},
       {},
       {},
       {},
       {},
       2,
       {},
       [](ModrinthService& mr, const fs::path&) {
         // The limit strikes the dependency's listing, after Glow's own has succeeded, hence 2
         // requests. The run ends there: no partial plan is returned and no project lookup
         // follows.
         mr.answer_next(std::string("/project/") + cat::kLoomApi, RawReply::text(429, "slow down"));
       },
       kRateLimited},
      {"an unknown slug fails the run",
       "fabric",
       "1.21.1",
       {mod("no-such-mod")},
       {},
       {},
       {},
       {},
       1,
       {},
       {},
       "Not found on Modrinth."},
  };

  // Each row gets its own service, app and instance, so request counts, prepared answers and index
  // entries can't leak from one row into the next.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ModrinthService modrinth;
    testing::fill_catalogue(modrinth);
    TestApp app;
    // Has to be set before the call, or the planner would not ask the loopback service.
    app.state->endpoints.modrinth_api = *parse_endpoint(modrinth.base());
    Instance instance;
    instance.id = "inst";
    instance.loader = row.loader;
    instance.game_version = row.game_version;
    // The command is given only the id and loads the loader and game version from disk, so the
    // instance must be saved first.
    ASSERT_TRUE(save_instance(folders(*app.state), instance));
    ContentIndex index;
    for (const Installed& i : row.installed) {
      ContentEntry e;
      e.project_id = i.project_id;
      // Copied as an optional: null stays null in the entry, which is the "installed in none"
      // case.
      e.version_id = i.version_id;
      e.title = i.title;
      e.project_type = "mod";
      e.source = "modrinth";
      index[i.key] = e;
    }
    // Rows without installed content leave the instance with no index file, the state of a new
    // instance.
    if (!row.installed.empty()) {
      ASSERT_TRUE(save_content_index(folders(*app.state), "inst", index));
    }
    if (row.before) {
      row.before(modrinth, resolve_game_dir(folders(*app.state), instance));
    }

    auto reply = app.invoke("plan_install", {{"id", "inst"}, {"requests", row.requests}});
    // Checked ahead of the error branch so that failed runs are counted too: the rate-limited one
    // must stop at 2, the unknown slug at 1.
    EXPECT_EQ(modrinth.requests().size(), row.requests_made);
    if (row.error) {
      EXPECT_FALSE(reply.ok) << reply.json;
      // A failure's reply is the message as a JSON string, quotes included, so the expected text
      // is encoded the same way before comparing.
      EXPECT_EQ(reply.json, Value(*row.error).dump());
      continue;
    }
    // A failed ASSERT leaves the whole test, not just this row; the rows after it are then not
    // run. The list checks below use EXPECT, so one run shows every list that differs.
    ASSERT_TRUE(reply.ok) << reply.json;
    Value plan = Value::parse(reply.json);
    EXPECT_EQ(plan["instanceId"], "inst");
    EXPECT_EQ(summaries(plan["files"]), row.files);
    EXPECT_EQ(texts(plan["warnings"]), row.warnings);
    EXPECT_EQ(texts(plan["conflicts"]), row.conflicts);
    EXPECT_EQ(texts(plan["skipped"]), row.skipped);
  }
}

// The reply as the web UI gets it: every member of the plan and of a file
// in order, nulls written, hashes as the catalogue serves them.
TEST(Planner, TheReplyWritesEveryMemberInOrder) {
  ModrinthService modrinth;
  testing::fill_catalogue(modrinth);
  TestApp app;
  app.state->endpoints.modrinth_api = *parse_endpoint(modrinth.base());
  Instance instance;
  instance.id = "inst";
  // Glow's Quilt version has no sha512 and brings in no dependency, so the reply holds a single
  // file with a null hash to write.
  instance.loader = "quilt";
  instance.game_version = "1.21.1";
  ASSERT_TRUE(save_instance(folders(*app.state), instance));

  // The four-value form: project id, no pinned version, type, title.
  auto reply = app.invoke("plan_install",
                          {{"id", "inst"}, {"requests", {{cat::kGlow, nullptr, "mod", "Glow"}}}});
  ASSERT_TRUE(reply.ok) << reply.json;
  // The expected sha1 and size are computed from the bytes the catalogue serves, so changing the
  // catalogue's contents needs no change here.
  const std::string bytes = cat::file_bytes("glow-1.4.3-quilt.jar");
  // The raw text is compared, because reading members by name would show neither their order nor a
  // null that was left out. Doubled braces are fmt's way of writing one.
  EXPECT_EQ(reply.json,
            fmt::format(R"({{"instanceId":"inst","files":[{{"projectId":"GLOW0001",)"
                        R"("versionId":"glow-1.4.3-quilt","title":"Glow","iconUrl":"{}",)"
                        R"("versionNumber":"1.4.3+quilt","fileName":"glow-1.4.3-quilt.jar",)"
                        R"("url":"{}","sha1":"{}","sha512":null,"size":{},"projectType":"mod",)"
                        R"("reason":"requested","requiredBy":null,"replaces":null}}],)"
                        R"("warnings":[],"conflicts":[],"skipped":[]}})",
                        modrinth.cdn_base() + "/icons/GLOW0001.png",
                        modrinth.file_url(cat::kGlow, cat::kGlowQuilt, "glow-1.4.3-quilt.jar"),
                        sha1_hex(bytes), bytes.size()));
}

// Requests come as objects or as arrays of three or four values; what the
// command layer refuses reaches no instance and no server.
TEST(Planner, RequestsDecodeInBothFormsOrFailBeforePlanning) {
  ModrinthService modrinth;
  testing::fill_catalogue(modrinth);
  TestApp app;
  app.state->endpoints.modrinth_api = *parse_endpoint(modrinth.base());
  Instance instance;
  instance.id = "inst";
  instance.loader = "fabric";
  instance.game_version = "1.21.1";
  ASSERT_TRUE(save_instance(folders(*app.state), instance));

  // A request list and what becomes of it: either one planned file or a refusal by the command
  // layer.
  struct Case {
    Value requests;
    std::optional<std::string> title;  // of the one planned file; nullopt: refused
  };
  // Accepted: members in another order, an unknown extra member, null for the version or the
  // title. Refused: a fifth value, a missing or numeric projectType, a numeric version id, and
  // something that is no list. The title "Sun" of the first case doesn't reach the file, which
  // takes the project's own, "Lumen Shaders".
  const Case cases[] = {
      {{{{"title", "Sun"}, {"projectType", "shader"}, {"projectId", cat::kLumen}, {"extra", 1}}},
       "Lumen Shaders"},
      {{{cat::kLumen, nullptr, "shader"}}, "Lumen Shaders"},
      {{{cat::kNightfall, cat::kNightfallAlpha, "mod", nullptr}}, "Nightfall"},
      {{{cat::kNightfall, nullptr}}, std::nullopt},
      {{{cat::kNightfall, nullptr, "mod", "t", "surplus"}}, std::nullopt},
      {{{{"projectId", cat::kNightfall}}}, std::nullopt},
      {{{{"projectId", cat::kNightfall}, {"projectType", 3}}}, std::nullopt},
      {{{cat::kNightfall, 5, "mod"}}, std::nullopt},
      {Value("not a list"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requests.dump());
    // The service is shared by all cases, so requests of an accepted case must be dropped before a
    // refused one is checked for having sent none.
    modrinth.clear_requests();
    auto reply = app.invoke("plan_install", {{"id", "inst"}, {"requests", c.requests}});
    if (!c.title) {
      EXPECT_FALSE(reply.ok) << reply.json;
      // Only the start is fixed: it names the argument and the command, and the reason after it
      // differs by case. The leading quote belongs to the JSON string.
      EXPECT_TRUE(
          reply.json.starts_with(R"("invalid args `requests` for command `plan_install`: )"))
          << reply.json;
      // Decoding comes before planning, so a malformed list must not cost a single request.
      EXPECT_TRUE(modrinth.requests().empty());
      continue;
    }
    ASSERT_TRUE(reply.ok) << reply.json;
    Value plan = Value::parse(reply.json);
    // Must hold before the first file is read below, so this one is an ASSERT.
    ASSERT_EQ(plan["files"].size(), 1u);
    EXPECT_EQ(plan["files"][0]["title"], *c.title);
  }
  // Even an empty request list needs its instance: the id is looked up before there is anything to
  // plan, and an unknown one is an error, not an empty plan.
  auto missing = app.invoke("plan_install", {{"id", "nope"}, {"requests", Value::array()}});
  EXPECT_EQ(missing.json, Value("Instance 'nope' was not found or is damaged.").dump());
}

}  // namespace
}  // namespace quarn
