// Instances under kill -9 while they are built: quarn-invoke installs a
// modpack (about 20 mods from the loopback CDN and 300 override files),
// imports another launcher's instance (60 files) and duplicates an instance,
// and is killed with SIGKILL at a random moment of each, over and over.
// After every kill no listing may show a half-built instance; after the
// kills, one more start must leave only whole instances, each listed, and
// none of our temporaries.
//
// QUARN_BUILD_KILLS sets the kills of the install and the import (the
// duplicate gets a third as many); the default keeps the suite's run short
// and still lands kills in every stage of both.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <set>
#include <thread>

#include "commands/contexts.hpp"
#include "instances/store.hpp"
#include "instances/unfinished.hpp"
#include "support/game_mirror.hpp"
#include "support/invoke_session.hpp"
#include "support/launcher_fixtures.hpp"
#include "support/modrinth_service.hpp"
#include "support/mrpack_fixture.hpp"
#include "support/pipe_signal.hpp"
#include "support/temp_dir.hpp"
#include "support/test_state.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::InvokeSession;
using testing::PipeSignalHeld;
using testing::TempDir;
using testing::write_text;

constexpr int kDefaultKills = 30;

int kills_per_build() {
  const char* set = std::getenv("QUARN_BUILD_KILLS");
  const int n = set ? std::atoi(set) : 0;
  return n > 0 ? n : kDefaultKills;
}

// What a killed writer of ours may leave anywhere in the data folder:
// write_atomic's ".{name}.{8 hex}.tmp", a build's mark, a download's partial
// file.
std::set<std::string> temporaries(const fs::path& data) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(data, ec); !ec && it != decltype(it)();
       it.increment(ec)) {
    const std::string name = it->path().filename();
    const bool atomic = name.starts_with(".") && name.ends_with(".tmp");
    if (atomic || name == kUnfinishedMark || name.ends_with(".part"))
      out.insert(it->path().lexically_relative(data).string());
  }
  return out;
}

// The source of the import: a MultiMC-style instance of 60 files.
std::set<std::string> lay_out_source(const fs::path& folder) {
  write_text(folder / "instance.cfg", "name=Killed Import\nInstanceType=OneSix\n");
  write_text(folder / "mmc-pack.json",
             R"({"components":[{"uid":"net.minecraft","version":"1.20.1"}]})");
  std::set<std::string> files;
  for (int i = 0; i < 60; ++i) {
    const std::string rel = i < 20   ? fmt::format("mods/mod-{:02}.jar", i)
                            : i < 50 ? fmt::format("config/part-{}/c{:02}.toml", i % 4, i)
                                     : fmt::format("saves/World/region/r.{}.0.mca", i);
    write_text(folder / ".minecraft" / rel,
               std::string(2000 + i * 97, static_cast<char>('a' + i % 26)));
    files.insert(rel);
  }
  return files;
}

struct BuildKills : ::testing::Test {
  testing::GameMirror mirror;
  testing::ModrinthService modrinth;
  TempDir home;
  fs::path data = home / "app.quarn.launcher";
  testing::RealisticPack pack;
  fs::path pack_file;
  fs::path source = home / "other-launcher" / "instances" / "Killed Import";
  std::set<std::string> source_files;
  std::vector<std::string> args, env;
  // The store as the next start reads it, in this process.
  testing::TestApp store{false};
  // The whole instances of the first runs, which the kill loops keep.
  std::set<std::string> kept;

  void SetUp() override {
    pack = testing::realistic_fabric_pack(modrinth, {.file_count = 27, .download_bytes = 1 << 20});
    for (int i = 0; i < 280; ++i) {
      std::string bytes = fmt::format("setting-{} = {}\n", i, std::string(i % 50, 'v'));
      const std::string name = fmt::format("config/pack/group-{}/setting-{:03}.cfg", i % 7, i);
      pack.expected[name] = sha1_hex(bytes);
      pack.builder.override_file(name, std::move(bytes));
    }
    pack_file = pack.builder.write(home / "Killed Pack.mrpack");
    source_files = lay_out_source(source);
    write_text(home / "endpoints.json", testing::pack_endpoints_json(mirror, modrinth));
    args = {"--endpoints", (home / "endpoints.json").string(), "--credentials", "memory"};
    fs::create_directories(home / "tmp");
    env = {"XDG_DATA_HOME=" + home.path().string(), "TMPDIR=" + (home / "tmp").string()};
    store.change_settings([&](Settings& s) { s.game_data_dir = data.string(); });
  }

  // Why a listed instance is not whole, or "" when it is.
  std::string fault_of(const Instance& i) const {
    const fs::path game = resolve_game_dir(folders(*store.state), i);
    if (i.name == "Realistic Fabric Pack") {
      if (!i.installed_version) return "no installedVersion";
      auto faults = testing::game_folder_faults(pack, game);
      return faults.empty() ? "" : fmt::format("{} faults, first {}", faults.size(), faults[0]);
    }
    if (i.name == "Killed Import" || i.name == "Killed Import copy") {
      auto files = testing::files_below(game);
      return files == source_files
                 ? ""
                 : fmt::format("{} of {} files", files.size(), source_files.size());
    }
    return "unknown instance " + i.name;
  }
  // The listed instances that are not whole, with the reason.
  std::vector<std::string> partial_listed() const {
    std::vector<std::string> out;
    for (const Instance& i : scan_instances(folders(*store.state)))
      if (auto fault = fault_of(i); !fault.empty()) out.push_back(i.id + ": " + fault);
    return out;
  }
  std::size_t instance_folders() const {
    std::error_code ec;
    std::size_t n = 0;
    for (fs::directory_iterator it(data / "instances", ec), end; !ec && it != end; it.increment(ec))
      ++n;
    return n;
  }

  // One whole run of the command, for its length; fails the test unless it
  // replies with a whole instance.
  std::chrono::microseconds whole_run(const std::string& cmd, const Value& cmd_args) {
    InvokeSession run(args, env);
    run.call(0, "get_settings");
    const auto start = std::chrono::steady_clock::now();
    const Value reply = run.call(1, cmd, cmd_args);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(reply["ok"], true) << reply << run.raw();
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(partial_listed(), std::vector<std::string>{});
    return std::chrono::duration_cast<std::chrono::microseconds>(took);
  }

  struct Figures {
    int kills = 0;
    int cut_short = 0;    // killed before the reply
    int left_behind = 0;  // rounds whose kill left a folder that is no instance
    int partial = 0;      // half-built instances a listing showed
  };

  // `kills` runs of the command, each killed at a random moment up to a
  // little past the length of a whole run; after each, the store lists
  // nothing partial.
  Figures kill_loop(const std::string& cmd, const Value& cmd_args, int kills,
                    std::chrono::microseconds whole, std::mt19937& rng) {
    Figures f;
    std::uniform_int_distribution<std::int64_t> delay(0, whole.count() * 11 / 10);
    for (int round = 0; round < kills; ++round) {
      bool replied = false;
      {
        InvokeSession run(args, env);
        PipeSignalHeld held;
        run.call(0, "get_settings");  // the start, and its sweep, are done
        run.send(1, cmd, cmd_args);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        ::kill(run.pid(), SIGKILL);
        run.finish();
        for (const Value& line : run.lines())
          if (line.is_object() && line.value("id", -1) == 1) replied = true;
      }
      ++f.kills;
      if (!replied) ++f.cut_short;
      const auto listed = scan_instances(folders(*store.state));
      for (const Instance& i : listed) {
        if (kept.contains(i.id)) continue;
        if (auto fault = fault_of(i); !fault.empty()) {
          if (f.partial++ == 0) ADD_FAILURE() << cmd << " round " << round << " listed " << fault;
        }
        // A whole instance the round made goes again, so the folder stays
        // small; a half-built one a listing showed goes too, so each round
        // counts its own.
        fs::remove_all(instance_dir(folders(*store.state), i.id));
      }
      if (instance_folders() > kept.size()) ++f.left_behind;
    }
    return f;
  }
};

TEST_F(BuildKills, AKilledBuildIsNeverListedAndTheNextStartLeavesOnlyWholeInstances) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(fmt::format("seed {}", seed));
  std::mt19937 rng(seed);
  const int kills = kills_per_build();

  const Value install_args = {{"path", pack_file.string()}};
  const Value import_args = {{"path", source.string()}};
  // The second whole run of each is the one timed: the first fills the
  // caches (the game version, the page cache).
  auto timed = [&](const std::string& cmd, const Value& cmd_args) {
    whole_run(cmd, cmd_args);
    return whole_run(cmd, cmd_args);
  };
  const auto install_time = timed("import_modpack_file", install_args);
  const auto import_time = timed("import_external_instance", import_args);
  ASSERT_FALSE(HasFailure());
  std::string to_copy;
  for (const Instance& i : scan_instances(folders(*store.state)))
    if (i.name == "Killed Import") to_copy = i.id;
  const Value duplicate_args = {{"id", to_copy}, {"name", "Killed Import copy"}};
  const auto duplicate_time = timed("duplicate_instance", duplicate_args);
  for (const Instance& i : scan_instances(folders(*store.state))) kept.insert(i.id);
  ASSERT_EQ(kept.size(), 6u);

  const Figures install = kill_loop("import_modpack_file", install_args, kills, install_time, rng);
  const Figures import =
      kill_loop("import_external_instance", import_args, kills, import_time, rng);
  const Figures duplicate =
      kill_loop("duplicate_instance", duplicate_args, std::max(1, kills / 3), duplicate_time, rng);

  {
    InvokeSession start(args, env);
    const Value reply = start.call(1, "list_instances");
    ASSERT_EQ(reply["ok"], true) << start.raw();
    EXPECT_EQ(reply["value"].size(), scan_instances(folders(*store.state)).size());
    EXPECT_EQ(start.finish(), 0);
  }
  const auto partial = partial_listed();
  const std::size_t whole = scan_instances(folders(*store.state)).size();
  const std::set<std::string> left = temporaries(data);
  std::set<std::string> left_in_tmp;
  for (const auto& e : fs::directory_iterator(home / "tmp"))
    left_in_tmp.insert(e.path().filename().string());
  auto ms = [](std::chrono::microseconds t) { return t.count() / 1000; };
  std::cout << fmt::format("whole runs (install / import / duplicate): {} / {} / {} ms\n",
                           ms(install_time), ms(import_time), ms(duplicate_time));
  std::cout << fmt::format(
      "kills (install / import / duplicate): {} / {} / {}; cut short before the reply: {} / {} "
      "/ {}; rounds leaving a half-built folder: {} / {} / {}; half-built instances listed "
      "after a kill: {} / {} / {}; after one more start: {} whole instances listed, {} partial "
      "listed, {} folders that are no instance, {} temporaries left\n",
      install.kills, import.kills, duplicate.kills, install.cut_short, import.cut_short,
      duplicate.cut_short, install.left_behind, import.left_behind, duplicate.left_behind,
      install.partial, import.partial, duplicate.partial, whole, partial.size(),
      instance_folders() - whole, left.size() + left_in_tmp.size());
  EXPECT_EQ(partial, std::vector<std::string>{});
  EXPECT_EQ(instance_folders(), whole) << "a folder that is no instance stayed";
  EXPECT_EQ(left, std::set<std::string>{});
  EXPECT_EQ(left_in_tmp, std::set<std::string>{});
  // The kills landed inside the builds, not only before or after them.
  EXPECT_GT(install.cut_short, 0);
  EXPECT_GT(import.cut_short, 0);
}

}  // namespace
}  // namespace quarn
