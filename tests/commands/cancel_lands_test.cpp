// A cancel lands at once whatever the transfer is doing: every task that
// downloads, against a host that takes the request and then holds its
// answer (silent before the status line, or silent after half the body),
// ends "cancelled" soon after cancel_task, and a modpack import leaves no
// instance folder behind by the time of the task's last event.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "commands/contexts.hpp"
#include "instances/store.hpp"
#include "support/case_name.hpp"
#include "support/game_mirror.hpp"
#include "support/mrpack_fixture.hpp"
#include "support/raw_http_server.hpp"
#include "support/temp_dir.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using json::Value;
using testing::GameMirror;
using testing::RawHttpServer;
using testing::RawReply;
using testing::RawRequest;

// What the held host does once a request is in.
enum class Hold { Silent, HalfBody };

// Far longer than any wait below: the answer never comes while the test runs
// (the server's end cuts it).
constexpr auto kForever = std::chrono::hours(1);
// The program promises a second; this waits generously for it, and far
// less than the silence limit the cancel used to wait for.
constexpr auto kCancelLands = 2s;

RawReply held(Hold hold) {
  RawReply r = RawReply::with_body(std::string(64 << 10, 'h'));
  if (hold == Hold::Silent) {
    r.delay = kForever;
  } else {
    r.pause_after = 32 << 10;
    r.pause = kForever;
  }
  return r;
}

Instance instance_of(const std::string& id, const std::string& loader,
                     std::optional<std::string> loader_version = std::nullopt) {
  Instance i = instance_default();
  i.id = id;
  i.name = id;
  i.game_version = testing::kPackGameVersion;
  i.loader = loader;
  i.loader_version = std::move(loader_version);
  i.java_path = "/bin/sh";  // no Java runtime to fetch first
  return i;
}

struct CancelLands;

struct Row {
  const char* name;
  Hold hold;
  // Points the endpoints and puts what the task needs in place.
  std::function<void(CancelLands&)> arrange;
  // The command and its arguments; it may reply only when the task ends.
  std::function<std::pair<std::string, Value>(CancelLands&)> command;
};

void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

struct CancelLands : ::testing::TestWithParam<Row> {
  GameMirror mirror;
  std::atomic<Hold> hold{Hold::Silent};
  RawHttpServer host{[this](const RawRequest&) { return held(hold); }};
  testing::TestApp app;
  testing::TempDir packs;
  std::atomic<int> instances_at_last_event{-1};

  void SetUp() override {
    mirror.point(app.state->endpoints);
    // Nothing outside the loopback hosts, whatever a row leaves unset.
    for (auto* e : {&app.state->endpoints.modrinth_api, &app.state->endpoints.modrinth_cdn,
                    &app.state->endpoints.forge_maven})
      *e = *parse_endpoint(mirror.base());
    fs::create_directories(instances_dir(folders(*app.state)));
    app.shell->watch([this](std::string_view event, std::string_view payload) {
      if (event == "task://update" && Value::parse(payload)["state"] != "running")
        instances_at_last_event = instance_count();
    });
  }

  Endpoint held_host() const { return *parse_endpoint(host.url("")); }
  void add(const Instance& i) { ASSERT_TRUE(save_instance(folders(*app.state), i)); }
  int instance_count() const {
    int n = 0;
    for ([[maybe_unused]] const auto& e :
         fs::directory_iterator(instances_dir(folders(*app.state))))
      ++n;
    return n;
  }
  std::shared_ptr<Task> only_task() const {
    auto all = app.state->task_registry.all();
    return all.size() == 1 ? all.front() : nullptr;
  }
};

std::pair<std::string, Value> install(const std::string& id) {
  return {"install_instance_cmd", {{"id", id}, {"verify", false}}};
}

Value plan_for(const std::string& instance, const std::string& url) {
  return {{"instanceId", instance},
          {"files",
           {{{"projectId", "p"},
             {"versionId", "v"},
             {"title", "Shade"},
             {"versionNumber", "1"},
             {"fileName", "shade.zip"},
             {"url", url},
             {"size", 64 << 10},
             {"projectType", "resourcepack"},
             {"reason", "requested"}}}},
          {"warnings", Value::array()},
          {"conflicts", Value::array()},
          {"skipped", Value::array()}};
}

// One file of a resource pack, from the file host.
Row plan_row(const char* name, Hold hold) {
  return {name, hold,
          [](CancelLands& f) {
            f.app.state->endpoints.modrinth_cdn = f.held_host();
            f.add(instance_of("packs", "vanilla"));
          },
          [](CancelLands& f) {
            return std::pair<std::string, Value>{
                "apply_plan", {{"plan", plan_for("packs", f.host.url("/f/shade.zip"))}}};
          }};
}

const Row kRows[] = {
    {"a game version whose manifest is held", Hold::Silent,
     [](CancelLands& f) {
       f.app.state->endpoints.version_manifest = f.held_host();
       f.add(instance_of("vanilla", "vanilla"));
     },
     [](CancelLands&) { return install("vanilla"); }},
    {"a game version whose asset objects stop halfway", Hold::HalfBody,
     [](CancelLands& f) {
       f.app.state->endpoints.resources = f.held_host();
       f.add(instance_of("vanilla", "vanilla"));
     },
     [](CancelLands&) { return install("vanilla"); }},
    {"a Java runtime whose index is held", Hold::Silent,
     [](CancelLands& f) { f.app.state->endpoints.launcher_meta = f.held_host(); },
     [](CancelLands&) {
       return std::pair<std::string, Value>{"install_java_runtime",
                                            {{"component", "java-runtime-gamma"}, {"major", 17}}};
     }},
    {"a Fabric profile that is held", Hold::Silent,
     [](CancelLands& f) {
       f.app.state->endpoints.fabric_meta = f.held_host();
       f.add(instance_of("fabric", "fabric", testing::kPackFabricLoader));
     },
     [](CancelLands&) { return install("fabric"); }},
    {"a Forge installer whose checksum is held", Hold::Silent,
     [](CancelLands& f) {
       f.app.state->endpoints.forge_maven = f.held_host();
       f.add(instance_of("forge", "forge", "47.2.0"));
     },
     [](CancelLands&) { return install("forge"); }},
    plan_row("a plan whose file is held", Hold::Silent),
    plan_row("a plan whose file stops halfway", Hold::HalfBody),
    {"a modpack file whose pack files are held", Hold::Silent,
     [](CancelLands& f) { f.app.state->endpoints.modrinth_cdn = f.held_host(); },
     [](CancelLands& f) {
       testing::MrpackBuilder pack;
       pack.file(testing::mrpack_file("mods/held.jar", std::string(64 << 10, 'h'),
                                      f.host.url("/data/pack/held.jar")));
       const fs::path file = pack.write(f.packs / "held.mrpack");
       return std::pair<std::string, Value>{"import_modpack_file", {{"path", file.string()}}};
     }},
    {"a Modrinth modpack whose version is held", Hold::Silent,
     [](CancelLands& f) { f.app.state->endpoints.modrinth_api = f.held_host(); },
     [](CancelLands&) {
       return std::pair<std::string, Value>{
           "install_modpack", {{"projectId", "pack"}, {"versionId", "v1"}, {"title", "Pack"}}};
     }},
};

std::string state_of(const Task& t) {
  return t.outcome.with_locked([](const TaskOutcome& o) { return o.state; });
}

TEST_P(CancelLands, WhileTheHostHoldsItsAnswer) {
  const Row& row = GetParam();
  hold = row.hold;
  row.arrange(*this);
  const int instances_before = instance_count();
  const auto command = row.command(*this);
  auto reply =
      std::async(std::launch::async, [&] { return app.invoke(command.first, command.second); });

  std::shared_ptr<Task> task;
  for (auto until = std::chrono::steady_clock::now() + 30s;
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(5ms)) {
    task = only_task();
    if (task && host.request_count() > 0) break;
  }
  ASSERT_TRUE(task && host.request_count() > 0) << "the held request never came";
  ASSERT_EQ(state_of(*task), "running");
  ASSERT_TRUE(app.invoke("cancel_task", {{"id", task->id}}).ok);
  const auto cancelled_at = std::chrono::steady_clock::now();
  while (!task->is_finished() && std::chrono::steady_clock::now() - cancelled_at < kCancelLands)
    std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(task->is_finished()) << "still " << state_of(*task) << " after the cancel";
  EXPECT_EQ(state_of(*task), "cancelled");
  EXPECT_EQ(task->outcome.copy().error, "Cancelled");
  // A modpack's provisional instance is gone by the last event; nothing
  // else is made or removed.
  EXPECT_EQ(instances_at_last_event, instances_before);

  // Left only once the task has ended, however long that takes.
  while (!task->is_finished()) std::this_thread::sleep_for(10ms);
  reply.wait();
}

INSTANTIATE_TEST_SUITE_P(Tasks, CancelLands, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return testing::case_name(info.param.name); });

}  // namespace
}  // namespace quarn
