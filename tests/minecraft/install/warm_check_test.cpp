// The check before every launch, through the headless runner against the
// loopback mirror: on an installed version every document, cache and game
// file it looks at is unchanged, so it must leave every file alone. A rewrite
// of the same bytes costs the page cache, and for a record a flush.

#include <gtest/gtest.h>

#include "instances/record.hpp"
#include "support/file_stamps.hpp"
#include "support/game_mirror.hpp"
#include "support/invoke_runner.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::GameMirror;
using testing::TempDir;
using testing::write_text;

TEST(WarmCheck, CheckingInstalledVersionsRewritesNoFile) {
  GameMirror mirror;
  TempDir home;
  const fs::path data = home / "app.quarn.launcher";
  write_text(home / "endpoints.json", mirror.endpoints_json());
  // A modern version with its managed Java, a legacy one with natives to
  // unpack and a virtual asset folder, and a loader profile.
  struct Case {
    const char* id;
    const char* game;
    const char* loader;
    std::optional<std::string> loader_version;
  } cases[] = {
      {"modern", "1.20.1", "vanilla", std::nullopt},
      {"legacy", "1.7.10", "vanilla", std::nullopt},
      {"fabric", "1.20.1", "fabric", "0.14.22"},
  };
  for (const auto& c : cases) {
    Instance i = instance_default();
    i.id = c.id;
    i.game_version = c.game;
    i.loader = c.loader;
    i.loader_version = c.loader_version;
    write_text(data / "instances" / c.id / "instance.json", instance_file_text(i));
  }
  auto check_all = [&] {
    std::string script;
    for (int n = 0; const auto& c : cases)
      script += json::Value{{"id", ++n},
                            {"cmd", "install_instance_cmd"},
                            {"args", {{"id", c.id}, {"verify", false}}}}
                    .dump() +
                "\n";
    auto run = testing::run_invoke(
        script, {"--endpoints", (home / "endpoints.json").string(), "--wait-tasks"},
        {"XDG_DATA_HOME=" + home.path().string()});
    auto updates = run.events("task://update");
    std::size_t done = 0;
    for (const auto& u : updates) done += u["state"] == "done";
    EXPECT_EQ(done, std::size(cases)) << run.raw << run.err;
  };

  check_all();
  auto before = testing::age_tree(data);
  ASSERT_GT(before.size(), 20u);
  mirror.reset_hits();
  check_all();
  EXPECT_EQ(testing::changed_in_tree(before, data), std::vector<std::string>{});
  // It did look: the manifest and the runtime index were fetched again.
  EXPECT_GT(mirror.hits(GameMirror::kManifest), 0u);
  EXPECT_GT(mirror.hits(GameMirror::kRuntimeIndex), 0u);
}

}  // namespace
}  // namespace quarn
