// Runaway game output: the runner's memory while the game prints a stream
// with no line feed at all. A signed-in player (loopback sign-in services)
// launches an instance through quarn-invoke whose client is the tests' fake
// game, flooding standard output and then exiting with code 1, so the exit
// report carries its tail. Prints the runner's resident size before the launch
// and its peak, the `game://log` events seen and the largest one.
//
//   runaway_output_bench [--mib 1024]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "support/fake_game.hpp"
#include "support/game_mirror.hpp"
#include "support/invoke_session.hpp"
#include "support/sign_in_services.hpp"
#include "support/temp_dir.hpp"

using namespace quarn;
using namespace quarn::testing;
using json::Value;

namespace {

// A "VmRSS:"-style field of /proc/PID/status, in KiB.
long status_kib(int pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(field)) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  long long mib = 1024;
  for (int i = 1; i + 1 < argc; ++i)
    if (!std::strcmp(argv[i], "--mib")) mib = std::atoll(argv[i + 1]);
  setenv("QUARN_INVOKE", QUARN_INVOKE_PATH, 0);

  SignInServices services;
  services.answer(kLoginPath, 200, R"({"access_token":"MC-SECRET-TOKEN","expires_in":86400})");
  GameMirror mirror;
  mirror.replace_client("1.20.1", read_text(fake_game_jar()), "FakeGame");
  TempDir home;
  Value endpoints = Value::parse(services.endpoints_json());
  endpoints.update(Value::parse(mirror.endpoints_json()));
  write_text(home / "endpoints.json", endpoints.dump());
  InvokeSession session(
      {"--endpoints", (home / "endpoints.json").string(), "--credentials", "memory"},
      {"XDG_DATA_HOME=" + home.path().string()});
  session.count_only("game://log");
  int id = 1;
  long idle = 0;
  if (session.call(id++, "begin_sign_in")["ok"] != true ||
      session.wait_event("auth://success").is_null()) {
    std::fprintf(stderr, "sign-in failed: %s\n", session.raw().c_str());
    return 1;
  }
  auto made = session.call(
      id++, "create_instance",
      {{"req", {{"name", "Runaway"}, {"gameVersion", "1.20.1"}, {"loader", "vanilla"}}}});
  Value inst = made["value"];
  inst["javaPath"] = java_executable().string();
  auto script = home / "script.txt";
  inst["jvmArgs"] = fake_game_script(script, {"exit 0"});
  if (session.call(id++, "update_instance", {{"instance", inst}})["ok"] != true) return 1;

  // The first launch installs the version and exits at once; the idle figure
  // is taken after it, so only the flood counts.
  Value exited;
  for (int run = 0; run < 2; ++run) {
    if (run == 1) {
      (void)fake_game_script(script, {"flood " + std::to_string(mib << 20), "exit 1"});
      idle = status_kib(session.pid(), "VmRSS:");
    }
    int launch = id++;
    session.send(launch, "launch_instance", {{"id", inst["id"]}, {"options", nullptr}});
    if (session.reply(launch, std::chrono::minutes(5))["ok"] != true) {
      std::fprintf(stderr, "launch failed: %s\n", session.raw().c_str());
      return 1;
    }
    exited = session.wait_for(
        [&](const Value& l) {
          return l.contains("event") && l["event"] == "game://exited" &&
                 l["payload"]["code"] == run;
        },
        std::chrono::minutes(30));
    if (exited.is_null()) {
      std::fprintf(stderr, "no game://exited\n");
      return 1;
    }
    exited = exited["payload"];
  }
  long peak = status_kib(session.pid(), "VmHWM:");
  auto counted = session.counted();
  std::size_t tail_bytes = 0;
  for (const auto& t : exited["tail"]) tail_bytes += t.get<std::string>().size();
  std::printf(
      "flood %lld MiB: runner idle RSS %.1f MiB, peak %.1f MiB, peak above idle %.1f MiB (goal < "
      "64 MiB); game://log events %llu, %.1f MiB, largest %.2f MiB; exit tail %zu lines, %.2f "
      "MiB\n",
      mib, idle / 1024.0, peak / 1024.0, (peak - idle) / 1024.0,
      static_cast<unsigned long long>(counted.lines), counted.bytes / 1048576.0,
      counted.largest / 1048576.0, exited["tail"].size(), tail_bytes / 1048576.0);
  return 0;
}
