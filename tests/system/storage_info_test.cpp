// storage_info through the headless runner, on real folder trees.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/invoke_runner.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_text;

constexpr std::uint64_t kMiB = 1 << 20;
const std::string kCall = R"({"id":1,"cmd":"storage_info"})"
                          "\n";

void sized_file(const fs::path& file, std::uint64_t size) {
  write_text(file, "");
  fs::resize_file(file, size);
}

// The runner started behind `wrapper`, a program and its arguments that end
// by running the program after them with the arguments after that.
testing::InvokeRun run_behind(std::vector<std::string> wrapper, const std::string& home) {
  const std::string invoke = std::getenv("QUARN_INVOKE");
  struct Restore {
    std::string value;
    ~Restore() { setenv("QUARN_INVOKE", value.c_str(), 1); }
  } restore{invoke};
  std::vector<std::string> args(wrapper.begin() + 1, wrapper.end());
  args.push_back(invoke);
  setenv("QUARN_INVOKE", wrapper.front().c_str(), 1);
  return testing::run_invoke(kCall, args, {"XDG_DATA_HOME=" + home});
}

// The reply line as printed, so that the keys' order shows.
std::string printed_reply(const testing::InvokeRun& run) {
  const std::size_t at = run.raw.find(R"({"id":1,)");
  if (at == std::string::npos) return "no reply: " + run.raw + run.err;
  return run.raw.substr(at, run.raw.find('\n', at) - at);
}

TEST(StorageInfo, MeasuresTheSevenFoldersWithoutFollowingLinks) {
  TempDir home;
  // A name that isn't UTF-8 shows with the replacement character.
  const fs::path xdg = home / "x\xff";
  const fs::path app = xdg / "app.quarn.launcher";
  const fs::path games = home / "games";
  write_text(app / "settings.json", R"({"gameDataDir": ")" + games.string() + R"("})");
  // The app data folder's own copies of the game folders are not measured.
  sized_file(app / "instances/old.bin", 4 * kMiB);
  sized_file(app / "cache/icons/a.png", 3 * kMiB);
  sized_file(app / "cache/patch-notes.json", kMiB);

  sized_file(games / "instances/a/mods/m.jar", 2 * kMiB);
  sized_file(home / "bulk/world.bin", 5 * kMiB);
  fs::create_directory_symlink(home / "bulk", games / "instances/a/bulk");
  fs::create_directory_symlink("..", games / "instances/a/up");
  // Sizes are summed before they are rounded down.
  sized_file(games / "libraries/l.jar", kMiB - 1);
  for (const char* name : {"1.zip", "2.zip", "3.zip"})
    sized_file(games / "backups" / name, kMiB / 2);
  sized_file(games / "assets/objects/ab/abcd", kMiB + 100);
  sized_file(games / "assets/locked/big", 6 * kMiB);
  sized_file(games / "versions/1.20/1.20.jar", 7 * kMiB);
  fs::permissions(games / "assets/locked", fs::perms::none);

  // Root reads any folder; the runner then goes without the two
  // capabilities that let it.
  std::vector<std::string> wrapper;
  if (geteuid() == 0)
    wrapper = {"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search"};
  else
    wrapper = {"/usr/bin/env"};
  auto run = run_behind(wrapper, xdg.string());
  fs::permissions(games / "assets/locked", fs::perms::owner_all);

  EXPECT_EQ(printed_reply(run), R"({"id":1,"ok":true,"value":{"dataDir":")" + games.string() +
                                    R"(","launcherDir":")" + home.path().string() +
                                    "/x\xEF\xBF\xBD/app.quarn.launcher" +
                                    R"(","instancesMb":2,"librariesMb":0,"assetsMb":1,)"
                                    R"("versionsMb":7,"runtimesMb":0,"cacheMb":4,"backupsMb":1}})");
}

TEST(StorageInfo, ABindMountOfAParentIsMeasuredOnce) {
  TempDir home;
  const fs::path app = home / "app.quarn.launcher";
  sized_file(app / "instances/a/saves/region.mca", 3 * kMiB);
  const std::string instances = (app / "instances").string();
  const std::string inner = (app / "instances/a/saves/mnt").string();
  fs::create_directories(inner);
  const std::string mount = "mount --bind \"$1\" \"$2\"";
  const std::string probe =
      "unshare -rm sh -c '" + mount + "' sh " + instances + " " + inner + " >/dev/null 2>&1";
  if (std::system(probe.c_str()) != 0) GTEST_SKIP() << "no private mount namespace here";

  // `instances` shows once more below itself, in the runner's own mount
  // namespace only, which goes with it.
  auto run = run_behind({"/usr/bin/unshare", "-rm", "/bin/sh", "-c",
                         mount + " && shift 2 && exec \"$@\"", "sh", instances, inner},
                        home.path().string());
  EXPECT_EQ(run.reply(1)["value"]["instancesMb"], 3) << run.raw << run.err;
}

}  // namespace
}  // namespace quarn
