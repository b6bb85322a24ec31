// Time from `launch_instance` to the Java process started, everything
// installed: a signed-in player (loopback sign-in services), an instance of a
// version served by the loopback game mirror whose client is the tests' fake
// game, which exits at once. The first launch installs and is not counted.
//
//   launch_bench [--runs 20]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/memory_credentials.hpp"
#include "state/app_state.hpp"
#include "support/fake_game.hpp"
#include "support/game_mirror.hpp"
#include "support/sign_in_services.hpp"
#include "support/test_state.hpp"

using namespace quarn;
using namespace quarn::testing;
using Clock = std::chrono::steady_clock;

namespace {

// Times launch_instance calls made through the test app's command interface. main points the app
// at the loopback services, signs in, creates an instance and gives it the fake game's Java path
// and arguments, all before the first launch. count_events and wait_events read the events the
// app's shell has recorded, and main uses them to hold each step until the one before has
// finished.
std::size_t count_events(TestApp& app, const char* name) {
  return app.shell->events_named(name).size();
}

// n is the total since the app started, not the number of new events, so an event that arrived
// before the call counts. Gives up after 60 seconds.
bool wait_events(TestApp& app, const char* name, std::size_t n) {
  auto until = Clock::now() + std::chrono::seconds(60);
  while (count_events(app, name) < n) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 20;
  // The loop ends one short of argc so that argv[i + 1] exists. At least one run is forced, since
  // the summary reads the first and last time.
  for (int i = 1; i + 1 < argc; ++i)
    if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));

  SignInServices services;
  GameMirror mirror;
  mirror.replace_client("1.20.1", read_text(fake_game_jar()), "FakeGame");
  TestApp app;
  // This assigns the whole endpoint set, so mirror.point has to come after it or its changes would
  // be overwritten.
  app.state->endpoints = services.endpoints();
  mirror.point(app.state->endpoints);
  app.state->credentials = std::make_shared<MemoryCredentialStore>();

  if (!app.invoke("begin_sign_in").ok || !wait_events(app, "auth://success", 1)) {
    std::fprintf(stderr, "sign-in failed\n");
    return 1;
  }
  auto made =
      app.invoke("create_instance",
                 {{"req", {{"name", "Bench"}, {"gameVersion", "1.20.1"}, {"loader", "vanilla"}}}});
  auto inst = json::Value::parse(made.json);
  inst["javaPath"] = java_executable().string();
  inst["jvmArgs"] = fake_game_script(app.dir / "script.txt", {"exit 0"});
  if (!app.invoke("update_instance", {{"instance", inst}}).ok) return 1;
  std::string id = inst["id"];

  std::vector<double> ms;
  // Makes runs + 1 launches, as launch 0 is reported apart.
  for (int i = 0; i <= runs; ++i) {
    auto t = Clock::now();
    auto reply = app.invoke("launch_instance", {{"id", id}, {"options", nullptr}});
    // The clock stops when the command replies, so waiting for the game to exit is not counted.
    double took = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    if (!reply.ok) {
      std::fprintf(stderr, "launch failed: %s\n", reply.json.c_str());
      return 1;
    }
    if (i > 0)
      ms.push_back(took);
    else
      std::printf("first launch (installs): %.1f ms\n", took);
    // Exits add up over the launches: after launch 2, three are due. Waiting for them keeps one
    // game from overlapping the next launch.
    if (!wait_events(app, "game://exited", std::size_t(i) + 1)) return 1;
  }
  std::sort(ms.begin(), ms.end());
  std::printf(
      "launch_instance → Java started, installed (%d runs): best %.1f ms, median %.1f ms, worst "
      "%.1f ms (goal < 250 ms)\n",
      runs, ms.front(), ms[ms.size() / 2], ms.back());
  return 0;
}
