// Exporting an instance as a .mrpack: what the index lists for download and
// what is packed under "overrides/", the entries' zip settings, what the
// folder walk leaves out, and an earlier archive kept whole when an export
// fails.

#include "modpack/export.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>

#include "commands/contexts.hpp"
#include "instances/store.hpp"
#include "modpack/format.hpp"
#include "net/endpoints.hpp"
#include "state/app_state.hpp"
#include "support/modrinth_service.hpp"
#include "support/temp_dir.hpp"
#include "support/test_state.hpp"
#include "support/zip_entries.hpp"
#include "tasks/task.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::by_name;
using testing::ModrinthService;
using testing::names;
using testing::read_archive;
using testing::read_text;
using testing::TempDir;
using testing::TestApp;
using testing::write_text;
using testing::ZipEntry;

constexpr const char* kIndex = "modrinth.index.json";

struct Export : ::testing::Test {
  ModrinthService modrinth;
  TestApp app;
  Instance instance;
  fs::path game;
  TempDir elsewhere;

  void SetUp() override {
    app.state->endpoints.modrinth_api = *parse_endpoint(modrinth.base());
    app.state->endpoints.modrinth_cdn = *parse_endpoint(modrinth.cdn_base());
    instance = instance_default();
    instance.id = "inst";
    instance.name = "Inst";
    instance.game_version = "1.20.1";
    instance.loader = "fabric";
    instance.loader_version = "0.14.22";
    ASSERT_TRUE(save_instance(folders(*app.state), instance));
    game = resolve_game_dir(folders(*app.state), instance);
    fs::create_directories(game);
  }

  static Value options(const fs::path& out, const std::vector<std::string>& include) {
    return {{"name", "My Pack"},
            {"version", "1.0.0"},
            {"summary", nullptr},
            {"include", include},
            {"outPath", out.string()}};
  }

  Reply run(const Value& opts) {
    return app.invoke("export_modpack", {{"id", "inst"}, {"options", opts}});
  }

  Result<std::string> worker(const fs::path& out, const std::vector<std::string>& include,
                             const ContentIndex& index,
                             std::optional<std::string> summary = std::nullopt) {
    ExportOptions o{"My Pack", "1.0.0", std::move(summary), include, out.string()};
    return export_mrpack_worker(core(*app.state), instance, o, index);
  }

  ContentEntry served(const std::string& name) const {
    ContentEntry e;
    e.url = modrinth.cdn_base() + "/data/p/versions/v/" + name;
    e.sha1 = std::string(40, '1');
    e.sha512 = std::string(128, '5');
    e.size = 7;
    return e;
  }

  const Task& only_task() const { return *app.state->task_registry.all().at(0); }
};

MrpackIndex index_of(const std::vector<ZipEntry>& entries) {
  EXPECT_FALSE(entries.empty());
  if (entries.empty()) return {};
  EXPECT_EQ(entries[0].name, kIndex) << "the index comes first";
  auto index = parse_mrpack_index(entries[0].content);
  EXPECT_TRUE(index) << entries[0].content;
  return index ? *index : MrpackIndex{};
}

std::vector<std::string> with_index(std::vector<std::string> overrides) {
  overrides.push_back(kIndex);
  std::sort(overrides.begin(), overrides.end());
  return overrides;
}

TEST_F(Export, CommandScansListsServedModsAndPacksTheRest) {
  modrinth.add_project("p1", "Known");
  Value version = modrinth.add_version("p1", "v1", "known.jar", "KNOWN-BYTES");
  write_text(game / "mods/known.jar", "KNOWN-BYTES");
  write_text(game / "mods/own.jar", "own");
  write_text(game / "config/c.toml", "c");
  write_text(game / "options.txt", "fov:1");
  const fs::path out = elsewhere / "new/folder/pack.mrpack";

  Reply r = run(options(out, {"mods", "config", "options.txt"}));
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, Value(out.string()).dump());

  auto entries = read_archive(out);
  EXPECT_EQ(names(entries), with_index({"overrides/config/c.toml", "overrides/mods/own.jar",
                                        "overrides/options.txt"}));
  EXPECT_EQ(by_name(entries)["overrides/options.txt"].content, "fov:1");
  MrpackIndex index = index_of(entries);
  EXPECT_EQ(index.format_version, 1u);
  EXPECT_EQ(index.game, "minecraft");
  EXPECT_EQ(index.name, "My Pack");
  EXPECT_EQ(index.version_id, "1.0.0");
  ASSERT_EQ(index.files.size(), 1u);
  const Value& file = version["files"][0];
  EXPECT_EQ(index.files[0].path, "mods/known.jar");
  EXPECT_EQ(index.files[0].hashes,
            (json::TextMap{{"sha1", file["hashes"]["sha1"].get<std::string>()},
                           {"sha512", file["hashes"]["sha512"].get<std::string>()}}));
  EXPECT_EQ(index.files[0].downloads, std::vector<std::string>{file["url"].get<std::string>()});
  EXPECT_EQ(index.files[0].file_size, 11u);
  EXPECT_FALSE(index.files[0].env);
  EXPECT_EQ(index.dependencies,
            (json::TextMap{{"minecraft", "1.20.1"}, {"fabric-loader", "0.14.22"}}));

  ASSERT_EQ(app.state->task_registry.all().size(), 1u);
  const Task& t = only_task();
  EXPECT_EQ(t.kind, "export");
  EXPECT_EQ(t.title, "Exporting My Pack");
  EXPECT_EQ(t.instance_id, "inst");
  EXPECT_EQ(t.stage.copy(), "Packing files");
  EXPECT_FALSE(t.determinate.load());
  EXPECT_EQ(t.outcome.copy().state, "done");
}

TEST_F(Export, OptionsReadAsObjectOrFiveValues) {
  write_text(game / "options.txt", "o");
  const fs::path a = elsewhere / "a.mrpack", b = elsewhere / "b.mrpack";
  Value object = options(a, {"options.txt"});
  object["colour"] = "blue";
  object.erase("summary");
  ASSERT_TRUE(run(object).ok);
  Reply r =
      run(Value::array({"My Pack", "1.0.0", "Sum", Value::array({"options.txt"}), b.string()}));
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(index_of(read_archive(b)).summary, "Sum");
  EXPECT_EQ(names(read_archive(a)), with_index({"overrides/options.txt"}));
}

TEST_F(Export, RefusalsBeforePackingStartNoTask) {
  const fs::path out = elsewhere / "x.mrpack";
  auto without = [&](const char* key) {
    Value o = options(out, {});
    o.erase(key);
    return o;
  };
  auto with = [&](const char* key, Value v) {
    Value o = options(out, {});
    o[key] = std::move(v);
    return o;
  };
  const Value bad[] = {
      without("name"),         without("version"),
      without("include"),      without("outPath"),
      with("include", "mods"), with("summary", 5),
      with("name", nullptr),   Value::array({"n", "v", nullptr, Value::array()}),
  };
  for (const Value& o : bad) EXPECT_FALSE(run(o).ok) << o;

  Reply r = app.invoke("export_modpack", {{"id", "nope"}, {"options", options(out, {})}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.json, R"("Instance 'nope' was not found or is damaged.")");
  EXPECT_TRUE(app.state->task_registry.all().empty());
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(Export, ListsOnlyIncludedServedFilesWithBothHashes) {
  ContentIndex index;
  index["mods/listed.jar"] = served("listed.jar");
  index["mods/sha1only.jar"] = served("sha1only.jar");
  index["mods/sha1only.jar"].sha512.reset();
  index["mods/offhost.jar"] = served("offhost.jar");
  index["mods/offhost.jar"].url = "https://example.com/offhost.jar";
  index["mods/gone.jar"] = served("gone.jar");
  index["resourcepacks/rp.zip"] = served("rp.zip");
  for (const char* f :
       {"mods/listed.jar", "mods/sha1only.jar", "mods/offhost.jar", "mods/off.jar.disabled",
        "resourcepacks/rp.zip", "options.txt", "x..y", "a/b", "config/c.txt"})
    write_text(game / f, f);
  write_text(game.parent_path() / "x", "outside");

  const fs::path out = elsewhere / "pack.mrpack";
  ASSERT_TRUE(worker(
      out, {"mods", "options.txt", "missing", "../x", "a/b", "a\\b", "x..y", "..", ".", "", "mods"},
      index));
  auto entries = read_archive(out);
  EXPECT_EQ(names(entries), with_index({"overrides/mods/offhost.jar", "overrides/mods/sha1only.jar",
                                        "overrides/options.txt"}));
  MrpackIndex listed = index_of(entries);
  ASSERT_EQ(listed.files.size(), 1u);
  EXPECT_EQ(listed.files[0].path, "mods/listed.jar");
  EXPECT_EQ(listed.files[0].hashes,
            (json::TextMap{{"sha1", std::string(40, '1')}, {"sha512", std::string(128, '5')}}));
  EXPECT_EQ(listed.files[0].downloads,
            std::vector<std::string>{modrinth.cdn_base() + "/data/p/versions/v/listed.jar"});
  EXPECT_EQ(listed.files[0].file_size, 7u);

  // Without "mods" no mod is exported at all, listed or packed.
  ASSERT_TRUE(worker(out, {"config"}, index));
  entries = read_archive(out);
  EXPECT_EQ(names(entries), with_index({"overrides/config/c.txt"}));
  EXPECT_TRUE(index_of(entries).files.empty());
}

TEST_F(Export, IndexCarriesTheLoaderKeyAndANonEmptySummary) {
  struct Case {
    const char* loader;
    std::optional<std::string> loader_version;
    std::optional<std::string> summary;
    json::TextMap dependencies;
  };
  const Case cases[] = {
      {"fabric", "0.14.22", std::nullopt, {{"minecraft", "1.20.1"}, {"fabric-loader", "0.14.22"}}},
      {"quilt", "0.20.0", "", {{"minecraft", "1.20.1"}, {"quilt-loader", "0.20.0"}}},
      {"forge", "47.1.0", " ", {{"minecraft", "1.20.1"}, {"forge", "47.1.0"}}},
      {"neoforge", "20.4.80", "S", {{"minecraft", "1.20.1"}, {"neoforge", "20.4.80"}}},
      {"vanilla", std::nullopt, std::nullopt, {{"minecraft", "1.20.1"}}},
      {"fabric", std::nullopt, std::nullopt, {{"minecraft", "1.20.1"}}},
      {"fabric", "", std::nullopt, {{"minecraft", "1.20.1"}}},
  };
  const fs::path out = elsewhere / "pack.mrpack";
  for (const Case& c : cases) {
    instance.loader = c.loader;
    instance.loader_version = c.loader_version;
    ASSERT_TRUE(worker(out, {}, {}, c.summary));
    auto entries = read_archive(out);
    MrpackIndex index = index_of(entries);
    EXPECT_EQ(index.dependencies, c.dependencies) << c.loader;
    const bool written = c.summary && !c.summary->empty();
    EXPECT_EQ(index.summary, written ? c.summary : std::nullopt) << c.loader;
    EXPECT_EQ(entries[0].content.find("\"summary\"") != std::string::npos, written) << c.loader;
  }
}

TEST_F(Export, EntriesUseTheFormatsZipSettings) {
  ContentIndex index;
  index["mods/listed.jar"] = served("listed.jar");
  write_text(game / "mods/listed.jar", "listed");
  write_text(game / "mods/own.jar", std::string(100000, 'x'));
  write_text(game / "config/caf\xC3\xA9.txt", "utf8");
  write_text(game / "config/empty.txt", "");
  write_text(game / "options.txt", "o");
  const fs::path out = elsewhere / "pack.mrpack";
  ASSERT_TRUE(worker(out, {"mods", "config", "options.txt"}, index));

  auto entries = read_archive(out);
  ASSERT_EQ(entries.size(), 5u);
  for (const ZipEntry& e : entries) {
    EXPECT_EQ(e.method, ZIP_CM_DEFLATE) << e.name;
    EXPECT_EQ(e.dos_time, 0x0000) << e.name;
    EXPECT_EQ(e.dos_date, 0x0021) << e.name;
    EXPECT_EQ(e.mode, 0100644u) << e.name;
    EXPECT_FALSE(e.zip64_local) << e.name;
    const bool ascii = std::all_of(e.name.begin(), e.name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    EXPECT_EQ(e.utf8_flag(), !ascii) << e.name;
  }
  auto m = by_name(entries);
  EXPECT_EQ(m["overrides/mods/own.jar"].content, std::string(100000, 'x'));
  EXPECT_TRUE(m.contains("overrides/config/caf\xC3\xA9.txt"));
  EXPECT_EQ(m["overrides/config/empty.txt"].content, "");
}

TEST_F(Export, WalkLeavesOutLinkedFoldersSpecialFilesAndItsOwnArchive) {
  write_text(game / "config/a.txt", "a");
  write_text(game / "config/sub/b.txt", "b");
  fs::create_directories(game / "config/empty/deeper");
  write_text(game / "config/old.txt.disabled", "off");
  write_text(game / "config/off.disabled/inside.txt", "off");
  fs::create_directory_symlink("..", game / "config/sub/loop");
  fs::create_directory_symlink(elsewhere.path(), game / "config/out");
  fs::create_symlink("a.txt", game / "config/link.txt");
  fs::create_symlink("nothing", game / "config/dangling");
  ASSERT_EQ(mkfifo((game / "config/fifo").c_str(), 0644), 0);
  write_text(elsewhere / "shared/x.txt", "x");
  fs::create_directory_symlink(elsewhere / "shared", game / "linked");
  write_text(elsewhere / "opts.txt", "linked options");
  fs::create_symlink(elsewhere / "opts.txt", game / "opts");

  // An archive already at the output path, inside an included folder.
  const fs::path out = game / "config/pack.mrpack";
  const std::vector<std::string> include{"config", "linked", "opts"};
  ASSERT_TRUE(worker(out, include, {}));
  ASSERT_TRUE(worker(out, include, {}));

  auto entries = read_archive(out);
  EXPECT_EQ(names(entries),
            with_index({"overrides/config/a.txt", "overrides/config/link.txt",
                        "overrides/config/sub/b.txt", "overrides/linked/x.txt", "overrides/opts"}));
  auto m = by_name(entries);
  EXPECT_EQ(m["overrides/config/link.txt"].content, "a");
  EXPECT_EQ(m["overrides/opts"].content, "linked options");
}

TEST_F(Export, AFailedExportLeavesAnEarlierFileWhole) {
  write_text(game / "config/a.txt", "a");
  // Reading it fails (EIO) even for root, partway through packing.
  fs::create_symlink("/proc/self/mem", game / "mem");
  const fs::path out = elsewhere / "out/pack.mrpack";

  Reply r = run(options(out, {"config", "mem"}));
  EXPECT_FALSE(r.ok) << r.json;
  EXPECT_EQ(
      r.json,
      Value("File error: " + (game / "mem").string() + ": Input/output error (os error 5)").dump());
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(only_task().outcome.copy().state, "failed");

  write_text(out, "not an archive");
  ASSERT_TRUE(run(options(out, {"config"})).ok) << "an existing file is replaced";
  EXPECT_EQ(names(read_archive(out)), with_index({"overrides/config/a.txt"}));
  const std::string earlier = read_text(out);

  EXPECT_FALSE(run(options(out, {"config", "mem"})).ok);
  EXPECT_EQ(read_text(out), earlier);
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(out.parent_path())) left.push_back(e.path());
  EXPECT_EQ(left, std::vector<fs::path>{out}) << "no temporary file stays behind";
}

}  // namespace
}  // namespace quarn
