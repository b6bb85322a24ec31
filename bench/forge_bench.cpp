// Forge benchmarks, through quarn-invoke against the loopback game mirror
// with a fixture installer whose processors are the fake processor on the
// installed JVM.
//
// Warm check: the check before launching an installed Forge instance (the
// installer's short cut included) against the same check of its vanilla
// version, alternated within each round. Goal: at most 5 ms more.
//
// Fresh install: a new-style install of 80 libraries (about 60 MB) and 4
// processors that write 20 MB each, against a baseline of the same files
// fetched with `curl --parallel --parallel-max 16`, checked with `sha1sum`,
// and the same four java command lines. Goal: within 1.15x; quarn-invoke's
// own peak RSS under 64 MB.
//
//   forge_bench [--runs 15] [--installs 3] [--invoke PATH] [--keep]
//
// --invoke names the quarn-invoke to time (this tree's by default); time a
// Release build with the test hooks.

#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "instances/record.hpp"
#include "support/forge_installer.hpp"
#include "support/game_mirror.hpp"
#include "support/temp_dir.hpp"
#include "util/hash.hpp"

extern char** environ;

namespace {

using namespace quarn;
using namespace quarn::testing;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using json::Value;

constexpr const char* kJava = "/usr/lib/jvm/java-17-openjdk-amd64/bin/java";

struct Run {
  double seconds = 0;
  long peak_kib = 0;  // VmHWM of the process itself, not of its children
  int status = -1;
  std::string output;
};

long vm_hwm_kib(pid_t pid) {
  std::ifstream in(fmt::format("/proc/{}/status", pid));
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
  return 0;
}

// Runs argv to its end with `input` on standard input; its peak RSS is read
// from /proc while it runs (the high-water mark only grows).
Run run(const std::vector<std::string>& argv, const std::string& input,
        const std::vector<std::string>& env = {}) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> env_s = env;
  for (char** e = environ; *e; ++e) env_s.push_back(*e);
  std::vector<std::string> argv_copy = argv;
  std::vector<char*> args, envp;
  for (auto& a : argv_copy) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  Run r;
  auto start = Clock::now();
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return r;
  }
  (void)!::write(in[1], input.data(), input.size());
  ::close(in[1]);
  std::atomic<bool> done = false;
  std::thread watch([&] {
    while (!done) {
      r.peak_kib = std::max(r.peak_kib, vm_hwm_kib(pid));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.output.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  // The pipe closes as the process exits; its status file is still there
  // until it is reaped.
  r.peak_kib = std::max(r.peak_kib, vm_hwm_kib(pid));
  done = true;
  watch.join();
  ::waitpid(pid, &r.status, 0);
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string install_line(const std::string& id) {
  return Value{
             {"id", 1}, {"cmd", "install_instance_cmd"}, {"args", {{"id", id}, {"verify", false}}}}
             .dump() +
         "\n";
}

void add_instance(const fs::path& data, const std::string& id, const std::string& loader,
                  std::optional<std::string> loader_version) {
  Instance i = instance_default();
  i.id = id;
  i.name = id;
  i.game_version = "1.20.1";
  i.loader = loader;
  i.loader_version = std::move(loader_version);
  i.java_path = kJava;
  write_text(data / "instances" / id / "instance.json", instance_file_text(i));
}

std::string random_bytes(std::mt19937_64& rng, std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(rng());
  return s;
}

// 80 served libraries of about 750 KB and four processors writing 20 MB.
FixtureInstaller big_installer() {
  std::mt19937_64 rng(1402);
  FixtureInstaller f;
  for (int i = 0; i < 80; ++i) {
    FixtureLibrary lib{fmt::format("bench.forge:lib{}:1.0", i),
                       random_bytes(rng, 500'000 + rng() % 500'000),
                       false,
                       {},
                       {}};
    (i % 2 ? f.profile_libraries : f.version_libraries).push_back(std::move(lib));
  }
  for (int i = 0; i < 4; ++i) {
    FixtureProcessor p;
    p.args = {"--fill", fmt::format("{{ROOT}}/patched/part{}.bin", i), "20000000"};
    f.processors.push_back(p);
  }
  return f;
}

bool done(const Run& r) {
  return r.output.find("\"state\":\"done\"") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 15, installs = 3;
  bool keep = false;
  std::string invoke_path = QUARN_INVOKE_PATH;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--installs" && i + 1 < argc)
      installs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--invoke" && i + 1 < argc)
      invoke_path = argv[++i];
    else if (a == "--keep")
      keep = true;
    else {
      std::fprintf(stderr, "usage: %s [--runs N] [--installs N] [--invoke PATH] [--keep]\n",
                   argv[0]);
      return 2;
    }
  }
  if (!fs::exists(kJava)) {
    std::fprintf(stderr, "needs %s\n", kJava);
    return 1;
  }
  char tmpl[] = "/tmp/quarn-forge-bench-XXXXXX";
  fs::path work = ::mkdtemp(tmpl);
  GameMirror mirror;
  FixtureInstaller installer = big_installer();
  serve_installer(mirror, installer);
  write_text(work / "endpoints.json", mirror.endpoints_json());
  const std::vector<std::string> invoke{invoke_path, "--endpoints",
                                        (work / "endpoints.json").string(), "--wait-tasks"};
  int rc = 0;

  // Fresh installs, each into an empty data folder.
  std::vector<double> ours, theirs;
  long peak = 0;
  for (int n = 0; n < installs; ++n) {
    fs::path xdg = work / fmt::format("fresh{}", n);
    fs::path data = xdg / "app.quarn.launcher";
    add_instance(data, "forge", "forge", "47.2.0");
    mirror.reset_hits();
    Run r = run(invoke, install_line("forge"), {"XDG_DATA_HOME=" + xdg.string()});
    if (!done(r)) {
      std::fprintf(stderr, "install failed:\n%s\n", r.output.c_str());
      return 1;
    }
    ours.push_back(r.seconds);
    peak = std::max(peak, r.peak_kib);

    // The baseline fetches what the install fetched, checks it, and runs the
    // same processors.
    fs::path plain = work / fmt::format("plain{}", n);
    fs::create_directories(plain);
    std::vector<std::string> curl{"curl",       "--silent",       "--fail",
                                  "--parallel", "--parallel-max", "16"};
    std::vector<std::string> sums{"sha1sum"};
    int k = 0;
    for (const auto& path : mirror.requested()) {
      std::string file = (plain / fmt::format("f{}", k++)).string();
      curl.insert(curl.end(), {"-o", file, mirror.base() + path});
      sums.push_back(file);
    }
    auto start = Clock::now();
    Run c = run(curl, "");
    Run s = run(sums, "");
    for (int i = 0; i < 4; ++i) {
      Run j = run({kJava, "-cp", fake_processor_jar_path(), kFakeProcessorMain, "--fill",
                   (plain / fmt::format("part{}.bin", i)).string(), "20000000"},
                  "");
      if (j.status != 0) std::fprintf(stderr, "baseline java failed\n");
    }
    theirs.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (c.status != 0 || s.status != 0) std::fprintf(stderr, "baseline curl/sha1sum failed\n");
    if (!keep) fs::remove_all(plain);
  }
  const double ratio = median(ours) / median(theirs);
  std::printf("fresh install: quarn %.2f s, baseline %.2f s, ratio %.3f (goal <= 1.15)\n",
              median(ours), median(theirs), ratio);
  std::printf("fresh install: quarn-invoke peak RSS %.1f MB (goal < 64)\n", peak / 1024.0);
  if (ratio > 1.15 || peak >= 64 * 1024) rc = 1;

  // Warm checks of the first fresh install's data folder.
  fs::path xdg = work / "fresh0";
  fs::path data = xdg / "app.quarn.launcher";
  add_instance(data, "vanilla", "vanilla", std::nullopt);
  (void)run(invoke, install_line("vanilla"), {"XDG_DATA_HOME=" + xdg.string()});
  std::vector<double> forge, vanilla;
  for (int n = 0; n < runs; ++n) {
    // Each goes first in every other round, so neither pays for the other.
    Run a, b;
    for (int k = 0; k < 2; ++k) {
      if ((n + k) % 2 == 0)
        a = run(invoke, install_line("vanilla"), {"XDG_DATA_HOME=" + xdg.string()});
      else
        b = run(invoke, install_line("forge"), {"XDG_DATA_HOME=" + xdg.string()});
    }
    if (!done(a) || !done(b)) {
      std::fprintf(stderr, "warm check failed\n");
      return 1;
    }
    vanilla.push_back(a.seconds);
    forge.push_back(b.seconds);
  }
  const double extra_ms = (median(forge) - median(vanilla)) * 1000;
  std::printf("warm check: forge %.1f ms, vanilla %.1f ms, %+.1f ms (goal <= 5)\n",
              median(forge) * 1000, median(vanilla) * 1000, extra_ms);
  if (extra_ms > 5) rc = 1;
  if (!keep) fs::remove_all(work);
  return rc;
}
