// Work that outlives its call holds its context from held(): the state lives
// until the last such work lets go, and a state destroyed under work still
// attached to it ends the process in builds with the test hooks, naming the
// work, instead of leaving that work to read freed memory.

#include "commands/contexts.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "instances/store.hpp"
#include "support/case_name.hpp"
#include "support/raw_http_server.hpp"
#include "support/test_state.hpp"
#include "support/wait_until.hpp"

namespace quarn {
namespace {

using json::Value;
using testing::RawHttpServer;
using testing::RawReply;
using testing::TestApp;
using testing::wait_until;

TEST(Held, KeepsTheStateAliveUntilTheLastWorkLetsGo) {
  TestApp app(false);
  std::weak_ptr<AppState> weak = app.state;
  auto install = held(*app.state, core(*app.state), "an install");
  auto poll = held(*app.state, core(*app.state), "a sign-in");
#ifdef QUARN_TEST_HOOKS
  EXPECT_EQ(app.state->attached_work.describe(), "a sign-in (1), an install (1)");
#endif
  app.state.reset();
  ASSERT_FALSE(weak.expired());
  EXPECT_EQ(&install->data_dir, &weak.lock()->data_dir);

  install.reset();
#ifdef QUARN_TEST_HOOKS
  EXPECT_EQ(weak.lock()->attached_work.describe(), "a sign-in (1)");
#endif
  poll.reset();
  EXPECT_TRUE(weak.expired());
}

// A command whose task goes on after its reply, against a host that takes
// the request and never answers: the task is still at work when the state's
// owner lets go of it.
struct OutlivingCommand {
  const char* name;
  std::function<void(AppState&, const Endpoint& held_host)> point;
  std::function<std::pair<std::string, Value>(const RawHttpServer& host)> command;
};

void PrintTo(const OutlivingCommand& row, std::ostream* os) {
  *os << row.name;
}

struct WorkHoldsTheState : ::testing::TestWithParam<OutlivingCommand> {};

TEST_P(WorkHoldsTheState, UntilItEndsThoughItsOwnerLetsGo) {
  RawHttpServer host([](const testing::RawRequest&) {
    RawReply never = RawReply::with_body("");
    never.delay = std::chrono::hours(1);
    return never;
  });
  TestApp app(true);
  Instance instance = instance_default();
  instance.id = instance.name = "held";
  instance.game_version = "1.20.1";
  instance.java_path = "/bin/sh";
  ASSERT_TRUE(save_instance(folders(*app.state), instance));
  GetParam().point(*app.state, *parse_endpoint(host.url("")));

  auto [name, args] = GetParam().command(host);
  ASSERT_TRUE(app.invoke(name, args).ok);
  ASSERT_TRUE(wait_until([&] { return host.request_count() > 0; }));
  auto tasks = app.state->task_registry.all();
  ASSERT_EQ(tasks.size(), 1u);
  const std::string task = tasks.front()->id;

  std::weak_ptr<AppState> weak = app.state;
  app.state.reset();
  ASSERT_FALSE(weak.expired());
  request_task_cancel(weak.lock()->task_registry, task);
  EXPECT_TRUE(wait_until([&] { return weak.expired(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Held, WorkHoldsTheState,
    ::testing::Values(OutlivingCommand{"an install",
                                       [](AppState& state, const Endpoint& held_host) {
                                         state.endpoints.version_manifest = held_host;
                                       },
                                       [](const RawHttpServer&) {
                                         return std::pair<std::string, Value>{
                                             "install_instance_cmd",
                                             {{"id", "held"}, {"verify", false}}};
                                       }},
                      OutlivingCommand{
                          "a content plan",
                          [](AppState& state, const Endpoint& held_host) {
                            state.endpoints.modrinth_cdn = held_host;
                          },
                          [](const RawHttpServer& host) {
                            Value file = {{"projectId", "p"},
                                          {"versionId", "v"},
                                          {"title", "Shade"},
                                          {"versionNumber", "1"},
                                          {"fileName", "shade.zip"},
                                          {"url", host.url("/f/shade.zip")},
                                          {"size", 16},
                                          {"projectType", "resourcepack"},
                                          {"reason", "requested"}};
                            Value plan = {{"instanceId", "held"},
                                          {"files", Value::array({file})},
                                          {"warnings", Value::array()},
                                          {"conflicts", Value::array()},
                                          {"skipped", Value::array()}};
                            return std::pair<std::string, Value>{"apply_plan", {{"plan", plan}}};
                          }}),
    [](const auto& info) { return testing::case_name(info.param.name); });

// The misuse held() rules out, planted: work that keeps a view of references
// past its call, attached to the state it does not hold.
void drop_the_state_under_its_work() {
  std::function<void()> later;
  {
    auto state = std::make_shared<AppState>();
    auto attached =
        std::make_shared<AttachedWork::Attachment>(state->attached_work.attach("a planted poll"));
    later = [view = core(*state), attached] { (void)view.data_dir.empty(); };
  }
  later();
}

TEST(HeldDeathTest, AStateDestroyedUnderAttachedWorkEndsTheProcessNamingIt) {
#ifndef QUARN_TEST_HOOKS
  GTEST_SKIP() << "only builds with the test hooks count the attached work";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(drop_the_state_under_its_work(),
               "destroyed while work attached to it still runs: a planted poll \\(1\\)");
}

}  // namespace
}  // namespace quarn
