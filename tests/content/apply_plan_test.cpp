// install_plan_worker in process against the loopback Modrinth: the task's
// title and stages, the checks that stop a plan before any download, the
// trash and the index afterwards, where content://changed falls among the
// task's events in every ending, and the index kept whole beside a scan.

#include "content/apply_plan.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "commands/contexts.hpp"
#include "content/content_index.hpp"
#include "content/trash.hpp"
#include "instances/store.hpp"
#include "net/endpoints.hpp"
#include "net/http_client.hpp"
#include "state/app_state.hpp"
#include "support/modrinth_catalogue.hpp"
#include "support/modrinth_service.hpp"
#include "support/temp_dir.hpp"
#include "support/test_state.hpp"
#include "support/wait_until.hpp"
#include "support/zip_entries.hpp"
#include "util/clock.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
namespace cat = testing::catalogue;
using json::Value;
using testing::ModrinthService;
using testing::RawReply;
using testing::read_text;
using testing::TestApp;
using testing::write_text;

// Makes a planned file whose sha1 and size match what the catalogue serves under that name. The
// sha512 is plainly no hash: installs succeed with it all the same, and it is only carried over
// into the index, as the icon's URL is.
PlannedFile planned(const ModrinthService& mr, const std::string& project,
                    const std::string& version, const std::string& name,
                    const std::string& kind = "mod") {
  const std::string bytes = cat::file_bytes(name);
  PlannedFile f;
  f.project_id = project;
  f.version_id = version;
  f.title = "Title of " + name;
  f.icon_url = "https://cdn.example/icon.png";
  f.version_number = version;
  f.file_name = name;
  f.url = mr.file_url(project, version, name);
  f.sha1 = sha1_hex(bytes);
  f.sha512 = "not checked";
  f.size = bytes.size();
  f.project_type = kind;
  f.reason = "requested";
  return f;
}

// Calls the worker directly, so when run returns the task is over and its events are all in
// app.shell, with no waiting. The one saved instance, "inst", is what plan_of names, and the paths
// below are worked out from it.
struct ApplyPlan : ::testing::Test {
  ModrinthService modrinth;
  TestApp app;
  Instance instance;
  fs::path game;
  fs::path index_file;

  void SetUp() override {
    testing::fill_catalogue(modrinth);
    // Downloads that are meant to fail get retried, and steps of one millisecond keep these tests
    // from sitting through the usual pauses.
    HttpConfig fast;
    fast.get_retry_step = std::chrono::milliseconds(1);
    fast.download_retry_base = std::chrono::milliseconds(1);
    app.state->client = *HttpClient::create(fast);
    app.state->endpoints.modrinth_api = *parse_endpoint(modrinth.base());
    // Beyond sending requests to the loopback, this is the origin that lets the plans' plain http
    // URLs past the HTTPS check.
    app.state->endpoints.modrinth_cdn = *parse_endpoint(modrinth.cdn_base());
    instance.id = "inst";
    // The worker loads the instance from disk by its id, so it has to be saved before a plan can
    // run. A failed assertion here keeps the test's body from running.
    ASSERT_TRUE(save_instance(folders(*app.state), instance));
    game = resolve_game_dir(folders(*app.state), instance);
    index_file = content_index_file(folders(*app.state), "inst");
  }

  PlannedFile glow() { return planned(modrinth, cat::kGlow, cat::kGlowFabric, "glow-1.4.3.jar"); }
  PlannedFile pack() {
    return planned(modrinth, cat::kSoftLight, cat::kSoftLightNew, "soft-light-1.2.zip",
                   "resourcepack");
  }
  PlannedFile shader() {
    return planned(modrinth, cat::kLumen, cat::kLumenVersion, "lumen-1.0.zip", "shader");
  }
  // Each plan carries a warning, so the tests that end in done also show that a warning doesn't
  // stop a plan.
  InstallPlan plan_of(std::vector<PlannedFile> files) {
    return InstallPlan{"inst", std::move(files), {"a warning"}, {}, {}};
  }
  // Returns or throws when the worker does, on the calling thread. A test that has to act in the
  // middle of a plan must run this on a thread of its own.
  void run(InstallPlan plan) {
    install_plan_worker(core(*app.state), *app.state->content_locks, std::move(plan));
  }

  std::vector<Value> task_updates() const {
    std::vector<Value> out;
    for (const auto& e : app.shell->events_named("task://update"))
      out.push_back(Value::parse(e.payload));
    return out;
  }
  // The stages the task went through, each once, in order.
  std::vector<std::string> stages() const {
    // Drops only repeats that stand next to each other: Preparing, Downloading, Downloading,
    // Finishing gives three stages. A task that went back to an earlier stage would show it twice
    // and fail the comparison.
    std::vector<std::string> out;
    for (const Value& u : task_updates())
      if (out.empty() || out.back() != u["stage"]) out.push_back(u["stage"]);
    return out;
  }
  // The task's last event among the events from `from` on, checking that
  // content://changed for the instance went out once, before it.
  Value ending(std::size_t from = 0) const {
    auto events = app.shell->events();
    std::ptrdiff_t changed = -1, last_update = -1, changes = 0;
    for (std::size_t i = from; i < events.size(); ++i) {
      if (events[i].name == "content://changed") {
        changed = static_cast<std::ptrdiff_t>(i);
        ++changes;
        EXPECT_EQ(events[i].payload, R"({"instanceId":"inst"})");
      }
      if (events[i].name == "task://update") last_update = static_cast<std::ptrdiff_t>(i);
    }
    EXPECT_EQ(changes, 1);
    EXPECT_GE(changed, 0);
    EXPECT_LT(changed, last_update) << "content://changed after the task's last update";
    // Without an update there is no event to parse, and -1 turned into an index would be far out
    // of range.
    if (last_update < 0) return Value();
    return Value::parse(events[static_cast<std::size_t>(last_update)].payload);
  }
  // Files are served under /data/, so this counts downloads and leaves out requests to the API.
  std::size_t file_requests() const { return modrinth.requests_to("/data/").size(); }
};

TEST_F(ApplyPlan, InstallsEveryKindAndRecordsEachFile) {
  // The time of installing can't be known beforehand, so it is held between a reading before the
  // run and one after.
  const std::int64_t before = unix_time_ms();
  run(plan_of({glow(), pack(), shader()}));

  Value end = ending();
  EXPECT_EQ(end["state"], "done") << end;
  EXPECT_EQ(end["kind"], "content");
  EXPECT_EQ(end["title"], "Installing 3 items");
  EXPECT_EQ(end["instanceId"], "inst");
  // Compares the whole list, so a stage that is missing, extra or out of order fails.
  EXPECT_EQ(stages(), (std::vector<std::string>{"Preparing", "Downloading", "Finishing"}));

  EXPECT_EQ(read_text(game / "mods/glow-1.4.3.jar"), cat::file_bytes("glow-1.4.3.jar"));
  EXPECT_EQ(read_text(game / "resourcepacks/soft-light-1.2.zip"),
            cat::file_bytes("soft-light-1.2.zip"));
  EXPECT_EQ(read_text(game / "shaderpacks/lumen-1.0.zip"), cat::file_bytes("lumen-1.0.zip"));

  ContentIndex index = load_content_index(folders(*app.state), "inst");
  ASSERT_EQ(index.size(), 3u);
  const ContentEntry& e = index.at("mods/glow-1.4.3.jar");
  EXPECT_GE(e.installed_at, before);
  EXPECT_LE(e.installed_at, unix_time_ms());
  // Filled in by position, so it has to follow the order of ContentEntry's fields. The version id
  // stands in it twice because planned() uses it as the version number too. The time is copied
  // from the entry itself, having been checked just above.
  ContentEntry want{cat::kGlow,
                    cat::kGlowFabric,
                    "Title of glow-1.4.3.jar",
                    cat::kGlowFabric,
                    "https://cdn.example/icon.png",
                    std::nullopt,
                    glow().sha1,
                    "not checked",
                    glow().size,
                    glow().url,
                    "mod",
                    "modrinth",
                    e.installed_at};
  EXPECT_EQ(e, want);
  EXPECT_EQ(index.at("resourcepacks/soft-light-1.2.zip").project_type, "resourcepack");
  EXPECT_EQ(index.at("shaderpacks/lumen-1.0.zip").source, "modrinth");
}

TEST_F(ApplyPlan, TitlesAndAnEmptyPlan) {
  run(plan_of({glow()}));
  // A plan of one file is titled after that file; other counts, zero among them, give a number of
  // items.
  EXPECT_EQ(ending()["title"], "Installing Title of glow-1.4.3.jar");

  // A second app keeps the first plan's events out of this one's. The helpers of the fixture look
  // only at app, so the events are read by hand here.
  TestApp other;
  ASSERT_TRUE(save_instance(folders(*other.state), instance));
  // The entry has no file on disk, which shows that an empty plan neither drops nor rewrites what
  // it doesn't name.
  write_text(content_index_file(folders(*other.state), "inst"),
             R"({"mods/kept.jar":{"title":"Kept"}})");
  install_plan_worker(core(*other.state), *other.state->content_locks, plan_of({}));
  auto updates = other.shell->events_named("task://update");
  ASSERT_FALSE(updates.empty());
  Value end = Value::parse(updates.back().payload);
  EXPECT_EQ(end["title"], "Installing 0 items");
  EXPECT_EQ(end["state"], "done");
  EXPECT_EQ(other.shell->events_named("content://changed").size(), 1u);
  EXPECT_EQ(load_content_index(folders(*other.state), "inst").at("mods/kept.jar").title, "Kept");
}

TEST_F(ApplyPlan, AnInstanceThatDoesNotLoadStartsNothing) {
  // One id that is simply absent and two that would lead to another folder if they were joined to
  // a path.
  for (const char* id : {"missing", "../inst", "a/b"}) {
    InstallPlan plan = plan_of({glow()});
    plan.instance_id = id;
    run(plan);
  }
  EXPECT_TRUE(app.shell->events().empty());
  EXPECT_TRUE(app.state->task_registry.all().empty());
  EXPECT_EQ(file_requests(), 0u);
}

// Only the third file is bad, and nothing at all is fetched.
TEST_F(ApplyPlan, ABadThirdFileStopsThePlanBeforeAnyDownload) {
  // Digits put after the port make another origin that begins with the same text: a base ending in
  // port 4000 becomes one with port 40000. A bare prefix comparison would let it through.
  const std::string other_port = modrinth.cdn_base() + "0/data/x.jar";
  // The length is given because a string made from the literal alone would end at the NUL, leaving
  // just "a". The 7 counts a, NUL, b, the dot and jar.
  const std::string with_nul("a\0b.jar", 7);
  // Each case changes one field of a good file and gives the whole message expected for it.
  struct Case {
    std::function<void(PlannedFile&)> spoil;
    std::string error;
  } cases[] = {
      {[](PlannedFile& f) { f.project_type = "datapack"; }, "Unsupported content type 'datapack'"},
      {[](PlannedFile& f) { f.file_name = "a..b.jar"; }, "Refusing unsafe file name a..b.jar"},
      {[](PlannedFile& f) { f.file_name = "..."; }, "Refusing unsafe file name ..."},
      {[](PlannedFile& f) { f.file_name = "sub/a.jar"; }, "Refusing unsafe file name sub/a.jar"},
      {[](PlannedFile& f) { f.file_name = "sub\\a.jar"; }, "Refusing unsafe file name sub\\a.jar"},
      {[](PlannedFile& f) { f.file_name = ""; }, "Refusing unsafe file name "},
      {[&](PlannedFile& f) { f.file_name = with_nul; }, "Refusing unsafe file name " + with_nul},
      {[](PlannedFile& f) { f.url = "HTTPS://cdn.modrinth.com/x.zip"; },
       "Refusing non-HTTPS download for Title of lumen-1.0.zip"},
      {[](PlannedFile& f) { f.url = "http://cdn.modrinth.com/x.zip"; },
       "Refusing non-HTTPS download for Title of lumen-1.0.zip"},
      {[](PlannedFile& f) { f.url = "file:///etc/passwd"; },
       "Refusing non-HTTPS download for Title of lumen-1.0.zip"},
      // The file host's origin passes only when a "/" follows it.
      {[&](PlannedFile& f) { f.url = other_port; },
       "Refusing non-HTTPS download for Title of lumen-1.0.zip"},
      {[&](PlannedFile& f) { f.url = modrinth.cdn_base(); },
       "Refusing non-HTTPS download for Title of lumen-1.0.zip"},
  };
  // The bad file claims to replace this one, so its bytes and its entry would show it if anything
  // were trashed before the checks.
  write_text(index_file, R"({"mods/old.jar":{"title":"Old"}})");
  write_text(game / "mods/old.jar", "old");
  const std::string index_before = read_text(index_file);
  for (const Case& c : cases) {
    // All cases share one app, so each marks where its own events begin.
    const std::size_t from = app.shell->events().size();
    PlannedFile bad = shader();
    bad.replaces = "mods/old.jar";
    c.spoil(bad);
    // The bad file comes last. If files were checked one at a time as they are fetched, the two
    // good ones would already have been requested.
    run(plan_of({glow(), pack(), bad}));
    Value end = ending(from);
    EXPECT_EQ(end["state"], "failed");
    EXPECT_EQ(end["error"], c.error);
    // The checks run after the task has entered this stage, so it is named although no request was
    // made.
    EXPECT_EQ(end["stage"], "Downloading");
  }
  // Not even the folder for the good resource pack is made.
  EXPECT_FALSE(fs::exists(game / "resourcepacks"));
  EXPECT_EQ(read_text(game / "mods/old.jar"), "old");
  // Counted over all the cases together, so one request in any of them fails here.
  EXPECT_EQ(file_requests(), 0u);
  EXPECT_EQ(read_text(index_file), index_before);
}

TEST_F(ApplyPlan, ReplacedFilesGoToTheTrashWithTheirEntries) {
  write_text(game / "mods/glow-1.4.2.jar", "old glow");
  // Lies at the very path the plan writes to, under the same name but with other bytes.
  write_text(game / "shaderpacks/lumen-1.0.zip", "stale bytes");
  write_text(index_file, R"({"mods/glow-1.4.2.jar":{"title":"Glow 1.4.2","projectType":"mod"},)"
                         R"("shaderpacks/lumen-1.0.zip":{"title":"Lumen old"},)"
                         R"("mods/other.jar":{"title":"Other"}})");
  PlannedFile update = glow();
  update.reason = "update";
  // The usual update: the old and the new name differ, so both files could exist side by side and
  // the old one has to be moved away.
  update.replaces = "mods/glow-1.4.2.jar";
  PlannedFile in_place = shader();
  // The key to replace is also the key being written. The file is overwritten where it lies, and
  // moving that key to the trash as well would take away the path just filled.
  in_place.replaces = "shaderpacks/lumen-1.0.zip";
  PlannedFile gone = pack();
  // Names a file that isn't on disk, as when a player has deleted it by hand. That is no error,
  // and the new file is installed all the same.
  gone.replaces = "resourcepacks/already-gone.zip";
  run(plan_of({update, in_place, gone}));

  EXPECT_EQ(ending()["state"], "done");
  EXPECT_FALSE(fs::exists(game / "mods/glow-1.4.2.jar"));
  EXPECT_EQ(read_text(game / "shaderpacks/lumen-1.0.zip"), cat::file_bytes("lumen-1.0.zip"))
      << "a wrong file in place is fetched again over it";
  auto trash = read_trash(folders(*app.state), "inst");
  ASSERT_EQ(trash.size(), 1u) << "the file replaced in place is not trashed";
  EXPECT_EQ(trash[0].key, "mods/glow-1.4.2.jar");
  ASSERT_TRUE(trash[0].entry);
  EXPECT_EQ(trash[0].entry->title, "Glow 1.4.2");
  // In the trash the file lies under trash_name, while key keeps the place it came from.
  EXPECT_EQ(read_text(trash_dir(folders(*app.state), "inst") / trash[0].trash_name), "old glow");

  ContentIndex index = load_content_index(folders(*app.state), "inst");
  EXPECT_FALSE(index.contains("mods/glow-1.4.2.jar"));
  EXPECT_EQ(index.at("mods/glow-1.4.3.jar").source, "modrinth");
  // The entry at a reused key is replaced by the new one and not merged with the old title.
  EXPECT_EQ(index.at("shaderpacks/lumen-1.0.zip").title, "Title of lumen-1.0.zip");
  // An entry the plan doesn't mention comes through the rewrite of the index.
  EXPECT_EQ(index.at("mods/other.jar").title, "Other");
  EXPECT_TRUE(index.contains("resourcepacks/soft-light-1.2.zip"));
}

// Kept as planned: no sha1 means no check, and a size of 0 an unknown size.
TEST_F(ApplyPlan, AnEmptySha1AndAZeroSizeAreNotChecked) {
  PlannedFile f = glow();
  // Both values are emptied because the body served below differs from the catalogue's in hash and
  // in length, and either check would turn it away.
  f.sha1 = "";
  f.size = 0;
  // A jar without a hash is still checked to be a whole archive.
  const std::string served = testing::make_zip({{"a.class", "matches nothing"}});
  // Takes the place of the catalogue's file for the next request under /data/.
  modrinth.answer_next("/data/", RawReply::with_body(served));
  run(plan_of({f}));
  EXPECT_EQ(ending()["state"], "done") << ending();
  EXPECT_EQ(read_text(game / "mods/glow-1.4.3.jar"), served);
  const ContentEntry e = load_content_index(folders(*app.state), "inst").at("mods/glow-1.4.3.jar");
  // The index records what the plan said, not a hash or a size worked out from the bytes that
  // came.
  EXPECT_EQ(e.sha1, "");
  EXPECT_EQ(e.size, 0u);
}

TEST_F(ApplyPlan, AFailedDownloadLeavesTheIndexAndTheReplacedFile) {
  write_text(game / "mods/glow-1.4.2.jar", "old glow");
  write_text(index_file, R"({"mods/glow-1.4.2.jar":{"title":"Glow 1.4.2"}})");
  const std::string index_before = read_text(index_file);
  PlannedFile bad = pack();
  // A well-formed hash of other content, so the file arrives whole and is turned away only when it
  // is compared.
  bad.sha1 = sha1_hex("other bytes");
  PlannedFile update = glow();
  update.replaces = "mods/glow-1.4.2.jar";
  // The update stands first and its own download is good, yet its old file has to stay: nothing is
  // replaced until every download of the plan has succeeded.
  run(plan_of({update, bad}));

  Value end = ending();
  EXPECT_EQ(end["state"], "failed");
  // Only the start is compared, since the cause follows after it.
  EXPECT_TRUE(end["error"].get<std::string>().starts_with("Couldn't download soft-light-1.2.zip"))
      << end;
  EXPECT_EQ(read_text(game / "mods/glow-1.4.2.jar"), "old glow");
  EXPECT_TRUE(read_trash(folders(*app.state), "inst").empty());
  EXPECT_EQ(read_text(index_file), index_before);
}

TEST_F(ApplyPlan, CancellingWhileTheFileHostHoldsBackEndsCancelled) {
  write_text(index_file, R"({"mods/old.jar":{"title":"Old"}})");
  const std::string index_before = read_text(index_file);
  // Held until the test ends: the server's end cuts the silence.
  modrinth.delay_prefix("/data/", std::chrono::hours(1));
  // run would block this thread for as long as the host keeps silent, so the worker gets one of
  // its own.
  std::thread worker([&] { run(plan_of({glow(), pack()})); });
  // Waits for a request to arrive, so the cancel meets a download in progress.
  EXPECT_TRUE(testing::wait_until([&] { return !modrinth.requests_to("/data/").empty(); }));
  auto tasks = app.state->task_registry.all();
  ASSERT_EQ(tasks.size(), 1u);
  request_task_cancel(app.state->task_registry, tasks[0]->id);
  // The cancel alone has to end the worker, as the host is still holding its answers. After the
  // join all the events are in and can be read.
  worker.join();
  modrinth.delay_prefix("/data/", std::chrono::milliseconds(0));

  Value end = ending();
  EXPECT_EQ(end["state"], "cancelled");
  // A cancelled task carries an error text too, so the state is what tells it from a failed one.
  EXPECT_EQ(end["error"], "Cancelled");
  EXPECT_EQ(read_text(index_file), index_before);
  EXPECT_FALSE(fs::exists(game / "mods/glow-1.4.3.jar"));
}

// A throw out of the worker still sends content://changed before the task
// guard's last update.
TEST_F(ApplyPlan, AThrowStillSendsTheChangeBeforeTheTaskEnds) {
  // Guards seen and thrown, since the shell may be called from threads other than the worker's.
  std::mutex m;
  std::vector<HeadlessShell::Event> seen;
  bool thrown = false;
  // run is called on the test's own thread further down, so this is the worker's id as well. A
  // throw on another thread would not come out of run.
  const auto worker = std::this_thread::get_id();
  auto shell = std::make_shared<HeadlessShell>([&](std::string_view name, std::string_view body) {
    std::lock_guard lock(m);
    seen.push_back({std::string(name), std::string(body)});
    // The event is noted before the throw, and the throw happens only once. The events sent while
    // the exception unwinds come through this same function and may name the same stage, and a
    // second exception leaving a destructor then would end the process.
    if (!thrown && std::this_thread::get_id() == worker &&
        body.find(R"("stage":"Finishing")") != std::string_view::npos) {
      thrown = true;
      throw std::runtime_error("shell gone");
    }
  });
  app.state->app_handle.shell = shell;
  // The registry is handed the changed handle as well, so that the tasks' updates go to the new
  // shell too.
  app.state->task_registry.set_app(app.state->app_handle);
  EXPECT_THROW(run(plan_of({glow()})), std::runtime_error);
  std::lock_guard lock(m);
  ASSERT_TRUE(thrown);
  // Keeps the size() - 2 below from wrapping round when there are too few events.
  ASSERT_GE(seen.size(), 2u);
  // The throw leaves the worker during an update, so both of these were sent while the exception
  // unwound: first the change, then the task's end as failed.
  EXPECT_EQ(seen[seen.size() - 2].name, "content://changed");
  EXPECT_EQ(seen.back().name, "task://update");
  EXPECT_NE(seen.back().payload.find("\"failed\""), std::string::npos) << seen.back().payload;
}

// A scan of the mods and a plan for a shader pack finish together on a large
// index: each keeps the other's change only when both hold the instance's
// content lock over their read-change-write.
TEST_F(ApplyPlan, AScanAtTheSameTimeKeepsBothChanges) {
  // Twenty thousand entries make reading and writing the index slow enough for the two to overlap.
  // The comma goes before each entry except the first, so i = 0 gives p0 without one and i = 1
  // gives a comma and then p1.
  std::string big = "{";
  for (int i = 0; i < 20000; ++i)
    big += fmt::format(
        R"({}"resourcepacks/p{}.zip":{{"title":"Pack {}","projectType":"resourcepack"}})",
        i ? "," : "", i, i);
  big += "}";
  write_text(index_file, big);
  // On disk but not in the index, so the scan has to look it up and add an entry of its own.
  write_text(game / "mods/glow-1.4.3.jar", cat::file_bytes("glow-1.4.3.jar"));
  constexpr auto kHeld = std::chrono::milliseconds(400);
  modrinth.delay_answers(kHeld);
  // Whether the two collide depends on timing, so the race is run three times.
  for (int round = 0; round < 3; ++round) {
    // The scan goes through the command, as the app would run it, while the plan runs on this
    // thread.
    std::thread scan([&] {
      auto reply = app.invoke("list_content", {{"id", "inst"}, {"projectType", "mod"}});
      EXPECT_TRUE(reply.ok) << reply.json;
    });
    // The scan asks twice (hashes, then projects), the plan once.
    std::this_thread::sleep_for(kHeld);
    // Starts one hold after the scan. The scan's first answer comes at about 400 ms and its second
    // at 800, and the plan's download, asked for at 400, also comes at about 800, so both turn to
    // the index together.
    run(plan_of({shader()}));
    // The index is read only after both have finished.
    scan.join();
    ContentIndex index = load_content_index(folders(*app.state), "inst");
    EXPECT_TRUE(index.contains("shaderpacks/lumen-1.0.zip")) << "round " << round;
    EXPECT_EQ(index["mods/glow-1.4.3.jar"].source, "modrinth") << "round " << round;
    // The 20000 packs, the shader pack and the mod. A lost write from either side would leave
    // fewer.
    EXPECT_EQ(index.size(), 20002u);
    // Puts the disk back as it was before the round: the shader pack is gone and the index knows
    // neither file, while the mod stays for the next scan to find.
    fs::remove(game / "shaderpacks/lumen-1.0.zip");
    write_text(index_file, big);
  }
}

}  // namespace
}  // namespace quarn
