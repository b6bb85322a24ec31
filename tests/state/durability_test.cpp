// Records under kill -9: quarn-invoke saves the settings and an instance over
// and over through its commands and is killed with SIGKILL at a random moment
// of that stream, 200 times. After every kill both files must read, with the
// program's own readers, as one of the versions written: the last one the
// runner confirmed or the one it was at, never empty or cut short.
//
// A killed process loses nothing from the page cache, so this holds the
// rename protocol to its promise (a reader sees the old file or the new one
// whole), not what reaches the disk when the power goes: that is what the
// flushes of the record class are for, and no test here can cut the power.
//
// The kills leave the temporaries of the writes they cut short; one more
// start must clear those, and only those.

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <set>
#include <thread>

#include "instances/record.hpp"
#include "platform/fs.hpp"
#include "state/settings.hpp"
#include "support/file_stamps.hpp"
#include "support/invoke_runner.hpp"
#include "support/invoke_session.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::InvokeSession;
using testing::TempDir;

constexpr int kKills = 200;
// The kill lands this long at most after the runner has started; its first
// saves take a few milliseconds each (one flush of the file, one of the
// folder), so every kill falls among them.
constexpr int kLatestKillMicros = 30'000;

// Unique to each save and of a length of its own, so that a file cut short
// could not pass for another version.
std::string mark(int serial) {
  return fmt::format("-Dquarn.save={} ", serial) + std::string((serial * 389) % 3000, 'x');
}

// What one file was sent in one run, and how many of those saves the runner
// confirmed (its replies come in order).
struct Saves {
  std::vector<std::string> sent;
  std::size_t confirmed = 0;

  // The last confirmed version (or what the file held before this run), or
  // the one after it, which the runner may have been writing.
  bool could_hold(const std::string& found, const std::string& before) const {
    if (found == (confirmed ? sent[confirmed - 1] : before)) return true;
    return confirmed < sent.size() && found == sent[confirmed];
  }
};

// What a killed writer of ours leaves: write_atomic's ".{name}.{hex}.tmp",
// or in backups/ anything but a finished archive.
std::set<std::string> leftovers(const fs::path& data) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(data)) {
    if (!e.is_regular_file()) continue;
    const std::string name = e.path().filename();
    const bool in_backups = e.path().parent_path().filename() == "backups";
    if ((name.starts_with(".") && name.ends_with(".tmp")) ||
        (in_backups && !name.ends_with(".zip")))
      out.insert(e.path().lexically_relative(data).string());
  }
  return out;
}

bool archive_begun(const fs::path& backups) {
  std::error_code ec;
  return fs::exists(backups, ec) && !fs::is_empty(backups, ec);
}

// Kills the runner while libzip writes the instance's backup.
void kill_backup_mid_archive(const std::vector<std::string>& args,
                             const std::vector<std::string>& env, const fs::path& data,
                             const std::string& id) {
  // Random bytes do not shrink, so the archive takes a while to write.
  std::string big(48u << 20, '\0');
  std::mt19937_64 bits(7);
  for (std::size_t i = 0; i + 8 <= big.size(); i += 8) {
    const std::uint64_t v = bits();
    std::memcpy(big.data() + i, &v, 8);
  }
  testing::write_text(data / "instances" / id / "minecraft" / "big.bin", big);
  InvokeSession run(args, env);
  run.send(1, "backup_instance", {{"id", id}});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!archive_begun(data / "backups") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ::kill(run.pid(), SIGKILL);
  run.finish();
}

void set_modified(const fs::path& file, std::chrono::system_clock::time_point when) {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
  timespec times[2] = {{s, 0}, {s, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST(RecordDurability, KillNineDuringSavesLeavesEachRecordOldOrNewNeverPartial) {
  TempDir home;
  const std::vector<std::string> args{"--credentials", "memory"};
  const std::vector<std::string> env{"XDG_DATA_HOME=" + home.path().string()};
  Value settings, view;
  {
    InvokeSession setup(args, env);
    Value req = {{"name", "Durable"}, {"gameVersion", "1.20.1"}, {"loader", "vanilla"}};
    auto created = setup.call(1, "create_instance", {{"req", req}});
    ASSERT_EQ(created["ok"], true) << setup.raw();
    view = created["value"];
    settings = setup.call(2, "get_settings")["value"];
    ASSERT_EQ(setup.finish(), 0);
  }
  const fs::path data = home / "app.quarn.launcher";
  const fs::path settings_file = data / "settings.json";
  const fs::path instance_file =
      data / "instances" / view["id"].get<std::string>() / "instance.json";
  std::string settings_held = settings["defaultJvmArgs"];
  std::string instance_held = view["jvmArgs"];

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(fmt::format("seed {}", seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delay(0, kLatestKillMicros);
  int serial = 0;
  for (int round = 0; round < kKills; ++round) {
    Saves settings_saves, instance_saves;
    {
      InvokeSession run(args, env);
      // Odd ids save the settings, even ones the instance; the stream runs
      // until the kill.
      int id = -1;
      testing::stream_until_killed(run, "get_settings", std::chrono::microseconds(delay(rng)), [&] {
        id += 2;
        settings["defaultJvmArgs"] = mark(++serial);
        settings_saves.sent.push_back(mark(serial));
        run.send(id, "save_settings", {{"settings", settings}});
        view["jvmArgs"] = mark(++serial);
        instance_saves.sent.push_back(mark(serial));
        run.send(id + 1, "update_instance", {{"instance", view}});
      });
      for (const auto& line : run.lines()) {
        if (!line.is_object() || !line.contains("id")) continue;
        const int id = line["id"];
        if (id == 0) continue;
        ASSERT_EQ(line["ok"], true) << line.dump();
        if (id % 2)
          settings_saves.confirmed = static_cast<std::size_t>(id + 1) / 2;
        else
          instance_saves.confirmed = static_cast<std::size_t>(id) / 2;
      }
    }

    auto settings_text = read_file(settings_file);
    ASSERT_TRUE(settings_text) << "round " << round;
    auto read_settings = parse_settings(*settings_text);
    ASSERT_TRUE(read_settings) << "round " << round << ": " << read_settings.error().display()
                               << "\n"
                               << *settings_text;
    ASSERT_TRUE(settings_saves.could_hold(read_settings->default_jvm_args, settings_held))
        << "round " << round << ": settings hold a version never written last ("
        << settings_saves.confirmed << " of " << settings_saves.sent.size() << " confirmed)";
    settings_held = read_settings->default_jvm_args;

    auto read_instance = read_instance_file(instance_file);
    ASSERT_TRUE(read_instance) << "round " << round << ": " << read_instance.error().display();
    ASSERT_TRUE(instance_saves.could_hold(read_instance->jvm_args, instance_held))
        << "round " << round << ": the instance holds a version never written last ("
        << instance_saves.confirmed << " of " << instance_saves.sent.size() << " confirmed)";
    instance_held = read_instance->jvm_args;
  }

  const std::string id = view["id"];
  kill_backup_mid_archive(args, env, data, id);
  std::set<std::string> left = leftovers(data);
  EXPECT_TRUE(std::any_of(left.begin(), left.end(), [](const std::string& rel) {
    return rel.starts_with("backups/");
  })) << "the backup was not cut short";

  // Look-alikes and a temporary younger than the next start stay, and so
  // does one deep in an instance's own game folder where the program writes
  // nothing (a mod's); one of the game's options, which the program writes,
  // goes.
  const fs::path game = data / "instances" / id / "minecraft";
  const std::vector<fs::path> planted{
      data / "settings.json.0123abcd.tmp",
      data / ".settings.json.0123abcd.tmp.old",
      data / ".settings.json.0123ABCD.tmp",
      data / "backups" / "notes.zip.part",
      game / "config" / "sub" / ".c125.txt.0123abcd.tmp",
  };
  for (const auto& file : planted) {
    testing::write_text(file, "not ours");
    ASSERT_TRUE(testing::age_file(file));
  }
  const fs::path in_game = game / ".options.txt.0123abcd.tmp";
  testing::write_text(in_game, "options cut short");
  ASSERT_TRUE(testing::age_file(in_game));
  left.insert(in_game.lexically_relative(data).string());
  const fs::path fresh = data / ".settings.json.fedcba98.tmp";
  testing::write_text(fresh, "{}");
  set_modified(fresh, std::chrono::system_clock::now() + std::chrono::hours(1));
  std::set<std::string> stay = leftovers(data);
  for (const auto& rel : left) stay.erase(rel);

  auto start = testing::run_invoke("", args, env);
  ASSERT_EQ(start.exit_code, 0) << start.err;
  EXPECT_EQ(leftovers(data), stay);
  for (const auto& file : planted) EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_TRUE(fs::exists(fresh));
}

}  // namespace
}  // namespace quarn
