// Installing a pack in process against the loopback Modrinth and game
// mirror: every hostile pack refused with its message and nothing left of it
// in the data folder, and the half-made instance removed again when the
// downloads are cancelled or fail or the completed record can't be saved.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <future>
#include <set>
#include <thread>

#include "commands/contexts.hpp"
#include "instances/store.hpp"
#include "modpack/install.hpp"
#include "net/endpoints.hpp"
#include "net/http_client.hpp"
#include "platform/system_memory.hpp"
#include "state/app_state.hpp"
#include "support/game_mirror.hpp"
#include "support/modrinth_service.hpp"
#include "support/mrpack_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/test_state.hpp"
#include "support/wait_until.hpp"
#include "tasks/task.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::GameMirror;
using testing::ModrinthService;
using testing::MrpackBuilder;
using testing::RawReply;
using testing::TempDir;
using testing::TestApp;

// Every path under `root` but those in its cache.
std::set<std::string> listing(const fs::path& root) {
  // A set, so two listings compare equal whatever order the folders are walked in.
  std::set<std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string rel = fs::relative(it->path(), root).generic_string();
    // Drops the cache folder and what is in it, but would keep a sibling called "cached". A
    // refused pack may thus leave something in the cache without counting as a leftover.
    if (rel == "cache" || rel.starts_with("cache/")) continue;
    out.insert(rel);
  }
  return out;
}

// Runs the installer inside the test process, which lets a test cancel a task, lower a process
// limit or look at the task registry while an install is under way. SetUp points the state at the
// loopback servers, so it has to run before any install.
struct InstallPack : ::testing::Test {
  GameMirror mirror;
  ModrinthService modrinth;
  TestApp app;
  TempDir packs;

  void SetUp() override {
    // Retries wait a millisecond, so a test in which all attempts fail still ends quickly.
    HttpConfig fast;
    fast.get_retry_step = std::chrono::milliseconds(1);
    fast.download_retry_base = std::chrono::milliseconds(1);
    app.state->client = *HttpClient::create(fast);
    mirror.point(app.state->endpoints);
    app.state->endpoints.modrinth_api = *parse_endpoint(modrinth.base());
    app.state->endpoints.modrinth_cdn = *parse_endpoint(modrinth.cdn_base());
    // instance_folders() walks this folder with an iterator that throws if it is missing, and
    // several tests call it without an instance ever having been made.
    fs::create_directories(instances_dir(folders(*app.state)));
  }

  // Writes the pack to its own temporary folder, outside the data folder, and returns only when
  // the install has ended. A test that needs to act during the install has to call it from another
  // thread.
  Result<InstanceView> import(const MrpackBuilder& pack, const std::string& file = "pack.mrpack") {
    return import_modpack_file(installer(*app.state), app.state->running_games,
                               pack.write(packs / file).string());
  }
  // An empty result is how the tests see that a half-made instance was removed.
  std::vector<fs::path> instance_folders() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(instances_dir(folders(*app.state))))
      out.push_back(e.path());
    return out;
  }
  // A pack with one file under mods/ served by the loopback CDN.
  MrpackBuilder one_file_pack() {
    // 64 << 10 is 65,536 bytes.
    const std::string bytes(64 << 10, 'j');
    MrpackBuilder pack;
    pack.file(testing::mrpack_file("mods/slow.jar", bytes,
                                   modrinth.serve_file("/data/pack/slow.jar", bytes)));
    return pack;
  }
  // The first task of kind "modpack", or null if there is none. A finished task is still found,
  // which is how a test reads its outcome afterwards.
  std::shared_ptr<Task> modpack_task() const {
    for (const auto& t : app.state->task_registry.all())
      if (t->kind == "modpack") return t;
    return nullptr;
  }
};

// Each pack carries its own expectation: a message means it must be refused with exactly that
// text, and an empty message means it must install, with a plain file at the place it names.
TEST_F(InstallPack, HostilePacksAreRefusedAndLeaveNothing) {
  for (testing::HostilePack& p : testing::hostile_packs(modrinth)) {
    SCOPED_TRACE(p.name);
    const fs::path file = p.builder.write(packs / (p.name + ".mrpack"));
    // Taken afresh for each pack, after its file has been written, so that only what this import
    // adds can make a difference.
    const auto before = listing(app.state->data_dir);
    auto reply =
        import_modpack_file(installer(*app.state), app.state->running_games, file.string());
    if (p.message.empty()) {
      ASSERT_TRUE(reply) << reply.error().display();
      const fs::path place = fs::path(reply->resolved_game_dir) / p.plain_file;
      // symlink_status doesn't follow links, so a link at this place fails the check even if it
      // leads to a regular file.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(place))) << place;
      EXPECT_EQ(testing::read_text(place), p.plain_bytes);
      // Clears the installed instance away so that the packs after it start from an empty folder
      // again.
      fs::remove_all(reply->path);
      continue;
    }
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().display(), p.message);
    EXPECT_EQ(listing(app.state->data_dir), before);
  }
}

TEST_F(InstallPack, CancellingTheDownloadsRemovesTheInstance) {
  const MrpackBuilder pack = one_file_pack();
  // Held until the test ends: the server's end cuts the silence.
  modrinth.delay_prefix("/data/", std::chrono::hours(1));
  // The import blocks until its task ends, so it runs on a thread of its own while this one
  // cancels it.
  auto running = std::async(std::launch::async, [&] { return import(pack); });
  // Waiting for the first CDN request makes sure the cancel arrives in the middle of a download,
  // when the instance folder already exists, and not in an earlier stage.
  EXPECT_TRUE(testing::wait_until([&] { return !modrinth.requests_to("/data/").empty(); }));
  auto task = modpack_task();
  ASSERT_TRUE(task);
  EXPECT_EQ(task->stage.copy(), "Downloading modpack files");
  request_task_cancel(app.state->task_registry, task->id);
  // Waits for the import to return, clean-up included; the folder must not be looked at sooner.
  auto reply = running.get();
  ASSERT_FALSE(reply);
  EXPECT_TRUE(reply.error().is_cancelled()) << reply.error().display();
  EXPECT_EQ(instance_folders(), std::vector<fs::path>{});
  // The outcome is shared with the installing thread, so it is read under its lock.
  EXPECT_EQ(modpack_task()->outcome.with_locked([](const TaskOutcome& o) { return o.state; }),
            "cancelled");
}

TEST_F(InstallPack, AFailedDownloadRemovesTheInstance) {
  const MrpackBuilder pack = one_file_pack();
  RawReply broken;
  broken.status = 500;
  // Answers every request from here on, so the retries fail like the first attempt and the install
  // has to give up.
  modrinth.answer_all(broken);
  auto reply = import(pack);
  ASSERT_FALSE(reply);
  EXPECT_TRUE(reply.error().display().starts_with("Couldn't download slow.jar after several"))
      << reply.error().display();
  EXPECT_EQ(instance_folders(), std::vector<fs::path>{});
}

// A stated sha1 and size are held to; an empty sha1 or a size of 0 states
// nothing.
TEST_F(InstallPack, DownloadsAreCheckedAsTheIndexStates) {
  const std::string bytes = "the bytes the CDN serves";
  const std::string url = modrinth.serve_file("/data/pack/checked.cfg", bytes);
  // The served text is 24 bytes long, so the second case states 25. The two refused cases come
  // first because they expect no instance at all, and the last one leaves its instance behind.
  const struct {
    const char* name;
    Value sha1;
    std::uint64_t size;
    bool installs;
  } cases[] = {
      {"other sha1", sha1_hex("other bytes"), bytes.size(), false},
      {"other size", sha1_hex(bytes), bytes.size() + 1, false},
      {"empty sha1, no size", "", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from an entry that matches the served bytes and then changes the two stated values,
    // so nothing else can explain a refusal.
    Value file = testing::mrpack_file("config/checked.cfg", bytes, url);
    file["hashes"]["sha1"] = c.sha1;
    file["fileSize"] = c.size;
    MrpackBuilder pack;
    pack.file(file);
    auto reply = import(pack);
    ASSERT_EQ(bool(reply), c.installs) << (reply ? reply->path : reply.error().display());
    if (!c.installs) {
      EXPECT_TRUE(reply.error().display().starts_with("Couldn't download checked.cfg"))
          << reply.error().display();
      EXPECT_EQ(instance_folders(), std::vector<fs::path>{});
      continue;
    }
    EXPECT_EQ(testing::read_text(fs::path(reply->resolved_game_dir) / "config/checked.cfg"), bytes);
  }
}

// Writes past `bytes` fail with EFBIG instead of a signal while it lives.
class FileSizeLimit {
 public:
  // The limit and the signal's handling belong to the whole process, so while an object lives,
  // writes on other threads are held to it too. Keep its scope to the one operation under test.
  explicit FileSizeLimit(rlim_t bytes) {
    // Ignored before the limit is lowered: by default the signal ends the process, and the write
    // would never get to report an error.
    old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lower = old_;
    // Only the soft limit changes. The hard limit stays as it was, since an ordinary process could
    // not raise it again in the destructor.
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  // Undone in reverse order, so the signal is still ignored for as long as the low limit is in
  // force.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_signal_);
  }

 private:
  rlimit old_{};
  void (*old_signal_)(int) = nullptr;
};

TEST_F(InstallPack, AFailedSaveOfTheCompletedRecordRemovesTheInstance) {
  // The completed record adds the pack's title and memory to the first, so
  // it outgrows a limit halfway between the two.
  std::string name;
  // Each character takes four bytes in UTF-8, so the name is as long as the character limit lets
  // it be and takes four times that in bytes. The completed record holds it a second time as the
  // title, which gives the two records clearly different sizes.
  for (std::size_t i = 0; i < kMaxInstanceNameChars; ++i) name += "\U0001D11E";
  MrpackBuilder pack(name);
  const fs::path file = pack.write(packs / "long.mrpack");
  // Rebuilds the record the install saves first, and below it the completed one, only to measure
  // them. If the install comes to fill in other fields, these have to follow or the limit will
  // miss the gap.
  Instance first = instance_default();
  first.name = name;
  first.game_version = testing::kPackGameVersion;
  first.loader = "fabric";
  first.loader_version = testing::kPackFabricLoader;
  first.icon = "pack";
  first.id = new_instance_id(name);
  Instance completed = first;
  completed.modpack = ModpackRef{};
  completed.modpack->title = name;
  completed.memory_mb = modpack_memory_mb(total_memory_bytes());
  const std::size_t first_size = instance_file_text(first).size();
  const std::size_t completed_size = instance_file_text(completed).size();
  // A gap of more than 500 bytes puts the midpoint at least 250 from either size, so small
  // differences from the real records don't matter. Sizes of 1000 and 1600, for example, give a
  // limit of 1300: the first save fits and the second fails.
  ASSERT_GT(completed_size, first_size + 500);
  const rlim_t limit = (first_size + completed_size) / 2;

  // Starts as a failure and is declared out here because the limit must be lifted again before the
  // result is checked.
  Result<InstanceView> done = fail(Error::msg("not run"));
  {
    // The pack was written before this point; under the limit its own file might not have fitted.
    FileSizeLimit small(limit);
    TaskHandle task = start_task(app.state->task_registry, "modpack", "t", std::nullopt);
    done =
        install_mrpack(installer(*app.state), app.state->running_games, task, file, std::nullopt);
    finish_task(task);
  }
  ASSERT_FALSE(done);
  // The kind must be an I/O error, which tells a failed save from a refusal of the pack.
  EXPECT_EQ(done.error().kind(), ErrorKind::Io) << done.error().display();
  // The game's files come from the mirror, so no hits means the install stopped before it began on
  // the version.
  EXPECT_EQ(mirror.total_hits(), 0u) << "the failure came later than the save";
  EXPECT_EQ(instance_folders(), std::vector<fs::path>{});
}

// The version and its file are checked before anything is fetched.
TEST_F(InstallPack, ProjectVersionsThatCantBeInstalledFetchNothing) {
  // A URL that would work, used with the bad file names so that the name alone can be what gets
  // them refused.
  const std::string good_url = modrinth.serve_file("/data/pack/ok.mrpack", "never fetched");
  // Replaces the version's whole file list with a single file, to state a name and URL that
  // add_version would not make itself.
  auto files = [&](const std::string& name, const std::string& url) {
    return Value{{"files", Value::array({{{"url", url},
                                          {"filename", name},
                                          {"primary", true},
                                          {"hashes", Value::object()},
                                          {"size", 13}}})}};
  };
  modrinth.add_project("empty", "Empty", "modpack");
  modrinth.add_project("packs", "Packs", "modpack");
  modrinth.add_version("packs", "no-pack", "pack.zip", "zip bytes");
  modrinth.add_version("packs", "climbs", {}, files("../ok.mrpack", good_url));
  modrinth.add_version("packs", "folder", {}, files("sub/ok.mrpack", good_url));
  modrinth.add_version("packs", "plain-http", {},
                       files("ok.mrpack", "http://example.com/ok.mrpack"));
  // Without a version the install has to pick one, which fails for a project that has none. The
  // other cases name the version to take.
  const struct {
    const char* project;
    std::optional<std::string> version;
    std::string message;
  } cases[] = {
      {"empty", std::nullopt, "This modpack has no versions to install."},
      {"packs", "no-pack", "This modpack version has no .mrpack file."},
      {"packs", "climbs", "Refusing unsafe file name ../ok.mrpack"},
      {"packs", "folder", "Refusing unsafe file name sub/ok.mrpack"},
      {"packs", "plain-http", "Refusing non-HTTPS download for The Pack"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto reply = install_modpack(installer(*app.state), app.state->running_games,
                                 {c.project, c.version, "The Pack", std::nullopt});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().display(), c.message);
  }
  EXPECT_EQ(modrinth.requests_to("/data/").size(), 0u);
  // Not even the folder for downloaded packs may be made, since the checks come before any
  // preparation for a download.
  EXPECT_FALSE(fs::exists(app.state->data_dir / "cache/modpacks"));
  EXPECT_EQ(instance_folders(), std::vector<fs::path>{});
}

// The rule the table pins is half the total, rounded down to a multiple of 512 and held between
// 1024 and 6144. For 8047 MiB the half is 4023, which rounds down to 3584; 1000 gives 500, raised
// to 1024; 65536 gives 32768, cut to 6144.
TEST(ModpackMemory, HalfTheMachineInSteps) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  const struct {
    std::uint64_t total_mib;
    std::uint32_t expected;
  } cases[] = {
      {8047, 3584}, {3072, 1536},  {2048, 1024},  {1000, 1024},
      {0, 1024},    {12288, 6144}, {65536, 6144}, {9216, 4608},
  };
  for (const auto& c : cases)
    EXPECT_EQ(modpack_memory_mb(c.total_mib * kMiB), c.expected) << c.total_mib;
  // One byte short of another MiB: the part beyond whole MiB doesn't change the result.
  EXPECT_EQ(modpack_memory_mb(8047 * kMiB + kMiB - 1), 3584u);
}

}  // namespace
}  // namespace quarn
