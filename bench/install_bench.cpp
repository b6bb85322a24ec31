// Install benchmark over loopback: a generated version the size of 1.20.1
// (3,536 files, about 484 MB; bench/version_mirror.hpp) served over plain
// HTTP/1.1 by download_bench_server in a process of its own. Each round
// measures, side by side:
//  - the machine's limit on the same files: four curl receivers at once
//    (each `--parallel --parallel-max 4` on a quarter of the files), then
//    `sha1sum` of every file on all cores;
//  - one curl with 16 transfers (`--parallel --parallel-max 16`) and the
//    same hashing, for reference;
//  - Quarn's cold install (install_version into an empty game folder,
//    verify off) with its peak resident set;
//  - the warm check of that install (install_version again, verify off).
// The cold install's ratio to the limit is taken round by round. Then one
// repair (verify on) of the last install against openssl's SHA-1 speed.
//
//   install_bench [--rounds 5] [--concurrency 16] [--keep]

#include <fcntl.h>
#include <fmt/format.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "bench_memory.hpp"
#include "bench_server.hpp"
#include "install_run.hpp"
#include "platform/this_process.hpp"
#include "version_mirror.hpp"

extern char** environ;

namespace {

using namespace quarn;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using json::Value;

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Runs the commands at once and waits for all; false when one fails.
bool run_together(const std::vector<std::vector<std::string>>& commands) {
  std::vector<pid_t> pids;
  for (auto args : commands) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    pids.push_back(pid);
  }
  bool ok = true;
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok;
}

struct Timed {
  double fetch = 0, hash = 0;
  bool ok = true;
  double total() const { return fetch + hash; }
};

// `receivers` curl processes with `each` transfers apiece fetch the files
// into `dest`, then `sha1sum` checks them on every core.
Timed curl_and_sha1sum(const std::vector<bench::VersionMirror::File>& files,
                       const std::string& base, const fs::path& work, const fs::path& dest,
                       int receivers, int each) {
  // Dealt by size, so that every receiver gets a like share of the bytes.
  std::vector<std::size_t> order(files.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return files[a].size > files[b].size; });
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::ofstream> configs, sums;
  for (int r = 0; r < receivers; ++r) configs.emplace_back(work / fmt::format("curl{}.cfg", r));
  for (unsigned c = 0; c < cores; ++c) sums.emplace_back(work / fmt::format("sha1-{}.txt", c));
  for (std::size_t k = 0; k < order.size(); ++k) {
    const auto& f = files[order[k]];
    fs::path out = dest / f.path.substr(1);
    configs[k % receivers] << "url = \"" << base << f.path << "\"\noutput = \"" << out.string()
                           << "\"\n";
    sums[k % cores] << f.sha1 << "  " << out.string() << "\n";
  }
  for (auto& c : configs) c.close();
  for (auto& s : sums) s.close();
  std::vector<std::vector<std::string>> fetch, hash;
  for (int r = 0; r < receivers; ++r)
    fetch.push_back({"curl", "--silent", "--no-progress-meter", "--show-error", "--fail",
                     "--create-dirs", "--parallel", "--parallel-max", std::to_string(each), "-K",
                     (work / fmt::format("curl{}.cfg", r)).string()});
  for (unsigned c = 0; c < cores; ++c)
    hash.push_back({"sha1sum", "--quiet", "-c", (work / fmt::format("sha1-{}.txt", c)).string()});
  Timed t;
  auto start = Clock::now();
  t.ok = run_together(fetch);
  t.fetch = seconds_since(start);
  start = Clock::now();
  t.ok = run_together(hash) && t.ok;
  t.hash = seconds_since(start);
  return t;
}

double openssl_sha1_mb_per_s() {
  FILE* p = ::popen("openssl speed -seconds 2 sha1 2>/dev/null", "r");
  if (!p) return 0;
  std::string out, last;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("sha1", 0) == 0) last = line;
  auto space = last.find_last_of(' ');
  return space == std::string::npos ? 0 : std::atof(last.c_str() + space + 1) / 1000.0;
}

struct Figures {
  std::vector<double> v;
  void add(double x) { v.push_back(x); }
  double min() const { return *std::min_element(v.begin(), v.end()); }
  double median() const {
    auto s = v;
    std::sort(s.begin(), s.end());
    return s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
  }
  double max() const { return *std::max_element(v.begin(), v.end()); }
};

void print(const char* what, const Figures& f, const char* unit, double scale) {
  std::printf("%-44s min %7.3f  median %7.3f  max %7.3f %s\n", what, f.min() * scale,
              f.median() * scale, f.max() * scale, unit);
}

}  // namespace

int main(int argc, char** argv) {
  quarn::bound_allocator_pools();  // as the program's entry points do
  int rounds = 5;
  std::uint32_t concurrency = 16;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--concurrency" && i + 1 < argc)
      concurrency = static_cast<std::uint32_t>(std::atoi(argv[++i]));
    else if (a == "--keep")
      keep = true;
    else {
      std::fprintf(stderr, "usage: %s [--rounds N] [--concurrency N] [--keep]\n", argv[0]);
      return 2;
    }
  }
  fs::path self = fs::read_symlink("/proc/self/exe");
  char tmpl[] = "/tmp/quarn-install-bench-XXXXXX";
  fs::path work = ::mkdtemp(tmpl);
  int rc = 0;
  {
    bench::Server server;
    if (!bench::start_server(server, self.parent_path() / "download_bench_server", work / "srv")) {
      std::fprintf(stderr, "cannot start download_bench_server\n");
      return 1;
    }
    const std::string base = fmt::format("http://127.0.0.1:{}", server.port);
    auto t0 = Clock::now();
    bench::VersionMirror mirror(work / "srv");
    mirror.make_files();
    const Value endpoints = mirror.write_documents(base, "");
    const auto files = mirror.files();
    const double mb = mirror.total_bytes() / 1e6;
    // Each timed phase starts with nothing left to write back: the mirror's
    // 484 MB written back during the install would be counted against it.
    ::sync();
    std::printf("mirror: %zu files, %.1f MB, made in %.1f s; %u cores; %d rounds; Quarn at %u\n",
                files.size(), mb, seconds_since(t0), std::thread::hardware_concurrency(), rounds,
                concurrency);

    Figures limit, limit_fetch, limit_hash, curl16, cold, stage, loop_cpu, warm, ratio, peak, above;
    for (int r = 0; r < rounds; ++r) {
      Timed l = curl_and_sha1sum(files, base, work, work / "limit", 4, 4);
      if (!l.ok) rc = 1;
      limit.add(l.total());
      limit_fetch.add(l.fetch);
      limit_hash.add(l.hash);
      fs::remove_all(work / "limit");
      ::sync();

      const fs::path data = work / fmt::format("data{}", r);
      {
        bench::InstallRun run(data, endpoints, concurrency);
        ::malloc_trim(0);  // what earlier rounds freed is not this one's
        const long idle = bench::status_kib("VmRSS");
        bench::reset_peak();
        auto times = run.install(false);
        double c = times.whole;
        stage.add(times.download);
        loop_cpu.add(times.cpu);
        const long high = bench::status_kib("VmHWM");
        cold.add(c);
        ratio.add(c / l.total());
        peak.add(high / 1024.0);
        above.add((high - idle) / 1024.0);
        ::sync();
        double w = 1e9;
        for (int k = 0; k < 3; ++k) w = std::min(w, run.install(false).whole);
        warm.add(w);
        if (r == rounds - 1) {
          double repair = run.install(true).whole;
          double per_core = openssl_sha1_mb_per_s();
          unsigned cores = std::max(1u, std::thread::hardware_concurrency());
          std::printf(
              "repair (verify on): %.2f s, %.0f MB/s hashed; openssl sha1 %.0f MB/s per core, "
              "%.0f%% of %u cores\n",
              repair, mb / repair, per_core, 100.0 * (mb / repair) / (per_core * cores), cores);
        }
      }
      fs::remove_all(data);
      ::sync();

      Timed one = curl_and_sha1sum(files, base, work, work / "curl16", 1, 16);
      if (!one.ok) rc = 1;
      curl16.add(one.total());
      fs::remove_all(work / "curl16");
      ::sync();
      std::printf(
          "round %d: limit %.2f s (fetch %.2f, hash %.2f), Quarn cold %.2f s (download stage "
          "%.2f, ratio %.2f, peak %.0f MB), warm %.0f ms, curl 16 + sha1sum %.2f s\n",
          r + 1, l.total(), l.fetch, l.hash, cold.v.back(), stage.v.back(), ratio.v.back(),
          peak.v.back(), warm.v.back() * 1000, one.total());
      std::fflush(stdout);
    }
    print("limit: 4 curl receivers + sha1sum on all cores", limit, "s", 1);
    print("  of which fetching", limit_fetch, "s", 1);
    print("  of which hashing", limit_hash, "s", 1);
    print("one curl --parallel-max 16 + sha1sum", curl16, "s", 1);
    print("Quarn cold install", cold, "s", 1);
    print("  of which its download stage", stage, "s", 1);
    print("  processor time of its receiving thread", loop_cpu, "s", 1);
    print("Quarn cold / limit (round by round)", ratio, "x", 1);
    print("Quarn warm check (best of 3 per round)", warm, "ms", 1000);
    print("Quarn peak resident set in the cold install", peak, "MB", 1);
    print("  above the process before it", above, "MB", 1);
  }
  if (keep)
    std::printf("kept %s\n", work.c_str());
  else
    fs::remove_all(work);
  return rc;
}
