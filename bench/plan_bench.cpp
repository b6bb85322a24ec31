// Install planner benchmark: plan_install of 40 requested mods whose
// required dependencies reach 120 projects in all, against the tests'
// loopback Modrinth answering at once and after 10 ms per request, beside
// the same GET requests sent one after another by one curl process over one
// kept-alive connection (a --config list). Targets: within 1.1x of curl at
// 10 ms, under 100 ms at 0 ms.
//
//   plan_bench [--mods 40] [--runs 7]
//
// Time a Release build.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "commands/contexts.hpp"
#include "instances/store.hpp"
#include "net/endpoints.hpp"
#include "state/app_state.hpp"
#include "support/modrinth_service.hpp"
#include "support/temp_dir.hpp"
#include "support/test_state.hpp"

namespace {

using namespace quarn;
using namespace quarn::testing;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using json::Value;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Mod i (of n) requires dependencies 2i and 2i+1; each dependency of an
// even-numbered mod also requires the next mod's first dependency, so the
// walk meets projects it has already taken up.
Value fill(ModrinthService& mr, int mods) {
  const Value on = {{"loaders", {"fabric"}}, {"game_versions", {"1.21.1"}}};
  auto requires_ = [](const std::string& id) {
    return Value{{"project_id", id}, {"dependency_type", "required"}};
  };
  Value requests = Value::array();
  for (int d = 0; d < 2 * mods; ++d) {
    const std::string id = fmt::format("DEP{:05}", d);
    mr.add_project(id, fmt::format("Dependency {}", d));
    Value extra = on;
    extra["dependencies"] = Value::array();
    if (d % 4 == 0 && d + 2 < 2 * mods)
      extra["dependencies"].push_back(requires_(fmt::format("DEP{:05}", d + 2)));
    mr.add_version(id, id + "-v", id + ".jar", std::string(2048, 'd'), extra);
  }
  for (int i = 0; i < mods; ++i) {
    const std::string id = fmt::format("MOD{:05}", i);
    mr.add_project(id, fmt::format("Mod {}", i));
    Value extra = on;
    extra["dependencies"] = {requires_(fmt::format("DEP{:05}", 2 * i)),
                             requires_(fmt::format("DEP{:05}", 2 * i + 1))};
    mr.add_version(id, id + "-v", id + ".jar", std::string(4096, 'm'), extra);
    requests.push_back({{"projectId", id}, {"projectType", "mod"}});
  }
  return requests;
}

double plan_round(TestApp& app, const Value& requests, std::size_t expect_files) {
  const auto t = Clock::now();
  auto reply = app.invoke("plan_install", {{"id", "bench"}, {"requests", requests}});
  const double took = ms_since(t);
  if (!reply.ok || Value::parse(reply.json)["files"].size() != expect_files) {
    fmt::print(stderr, "plan_install failed: {}\n", reply.json.substr(0, 300));
    std::exit(1);
  }
  return took;
}

double curl_round(const fs::path& config) {
  const auto t = Clock::now();
  const int rc =
      std::system(("curl --silent --show-error --fail --config " + config.string()).c_str());
  const double took = ms_since(t);
  if (rc != 0) {
    fmt::print(stderr, "curl failed ({})\n", rc);
    std::exit(1);
  }
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  int mods = 40;
  int runs = 7;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--mods")) mods = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
  }
  ModrinthService modrinth;
  const Value requests = fill(modrinth, mods);
  const std::size_t files = static_cast<std::size_t>(3 * mods);
  TestApp app;
  app.state->endpoints.modrinth_api = *parse_endpoint(modrinth.base());
  Instance instance;
  instance.id = "bench";
  instance.loader = "fabric";
  instance.game_version = "1.21.1";
  if (!save_instance(folders(*app.state), instance)) return 1;

  // The requests one planning run sends, in its order, for curl to repeat.
  modrinth.clear_requests();
  plan_round(app, requests, files);
  TempDir work;
  const fs::path config = work / "curl.cfg";
  const auto sent = modrinth.requests();
  const std::size_t gets = sent.size();
  {
    // Targets carry the whole path, "/v2" included.
    std::ofstream out(config);
    for (const auto& r : sent)
      out << "url = \"" << modrinth.cdn_base() << r.target << "\"\noutput = \"/dev/null\"\n";
  }
  fmt::print("plan_install of {} mods reaching {} projects: {} GET requests\n", mods, files, gets);

  for (int delay_ms : {0, 10}) {
    modrinth.delay_answers(std::chrono::milliseconds(delay_ms));
    std::vector<double> ours, theirs;
    for (int r = 0; r < runs; ++r) {
      ours.push_back(plan_round(app, requests, files));
      theirs.push_back(curl_round(config));
    }
    const double a = median(ours), b = median(theirs);
    fmt::print(
        "delay {:2} ms: plan_install best {:.1f} ms median {:.1f} ms; curl best {:.1f} ms median "
        "{:.1f} ms; ratio {:.3f}\n",
        delay_ms, *std::min_element(ours.begin(), ours.end()), a,
        *std::min_element(theirs.begin(), theirs.end()), b, a / b);
  }
  return 0;
}
