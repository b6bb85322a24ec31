// Download manager benchmark over loopback: a tree of mixed-size files served
// by a separate process, fetched with SHA-1 checks at two concurrency limits,
// compared with curl's parallel mode plus sha1sum, and then the cost of
// deciding that a complete tree needs nothing.
//
//   download_bench [--files N] [--loops K] [--keep]
//
// With --loops, also 16 in flight split over K calls at once.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_server.hpp"
#include "net/download.hpp"
#include "net/http_client.hpp"
#include "shell/headless_shell.hpp"
#include "state/settings.hpp"
#include "tasks/runtime.hpp"
#include "util/hash.hpp"

namespace fs = std::filesystem;
using namespace quarn;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// ru_maxrss is in KiB on Linux and is the peak since the process started, so a later reading can't
// be lower than an earlier one: the c=64 figure includes what c=16 and make_tree needed.
// RUSAGE_SELF leaves out the server process.
double peak_rss_mb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

// A xorshift generator. The state must not be zero, since every step would then return zero again.
struct Rng {
  std::uint64_t s;
  std::uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  // Keeps the top 53 bits and divides by 2^53, which a double holds exactly, so the result is at
  // least 0 and below 1.
  double uniform() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  // Log-uniform between lo and hi.
  std::uint64_t between(double lo, double hi) {
    // lo must be above zero. A draw of 0 gives lo and 0.5 gives the geometric mean: between 1 KiB
    // and 64 KiB that is 8 KiB, so small sizes are as well covered as large ones.
    return static_cast<std::uint64_t>(lo * std::pow(hi / lo, uniform()));
  }
};

// Parallel lists: index i is the same file in all three, and total is the sum of sizes.
struct Tree {
  std::vector<std::string> names;  // relative paths
  std::vector<std::uint64_t> sizes;
  std::vector<std::string> sha1s;
  std::uint64_t total = 0;
};

// Mostly small files, some medium, a few large: about 300 MB for 3,000 files.
Tree make_tree(const fs::path& root, std::size_t count) {
  Tree t;
  // The fixed seed makes names, sizes and contents repeat for a given count, so runs can be
  // compared. Adding or reordering draws changes the whole tree.
  Rng rng{0x9e3779b97f4a7c15ull};
  std::string buf;
  for (std::size_t i = 0; i < count; ++i) {
    double tier = rng.uniform();
    // The tiers take about 86.7%, 11.3% and 2% of the files: of 3,000, roughly 2,600 small, 340
    // medium and 60 large.
    std::uint64_t size = tier < 0.8667 ? rng.between(1 << 10, 64 << 10)
                         : tier < 0.98 ? rng.between(64 << 10, 1 << 20)
                                       : rng.between(1 << 20, 4 << 20);
    char name[64];
    // The folder is i modulo 64 in hex, which spreads the files evenly: file 100 becomes
    // objects/24/000100.bin.
    std::snprintf(name, sizeof name, "objects/%02zx/%06zu.bin", i % 64, i);
    buf.resize(size);
    // Fills whole 8-byte words only. Up to 7 bytes at the end keep what the reused buffer held or
    // the zeros resize added; the hash below covers the same bytes that are written.
    for (std::size_t k = 0; k + 8 <= size; k += 8) {
      std::uint64_t v = rng.next();
      std::memcpy(buf.data() + k, &v, 8);
    }
    fs::create_directories((root / name).parent_path());
    std::ofstream(root / name, std::ios::binary).write(buf.data(), static_cast<long>(size));
    t.names.push_back(name);
    t.sizes.push_back(size);
    t.sha1s.push_back(sha1_hex(buf));
    t.total += size;
  }
  return t;
}

using bench::Server;
using bench::start_server;

// Members are built in declaration order, and app needs shell, so shell stays first. The registry,
// client and claims are shared by all runs, including those on several threads at once.
struct Bench {
  std::shared_ptr<HeadlessShell> shell = std::make_shared<HeadlessShell>();
  AppHandle app{shell, std::make_shared<Runtime>()};
  TaskRegistry tasks;
  std::shared_ptr<HttpClient> client = *HttpClient::create();
  std::shared_ptr<KeyedLocks> claims = std::make_shared<KeyedLocks>();

  Bench(const fs::path&) { tasks.set_app(app); }

  // Builds a new Downloader for each call, so the concurrency limit belongs to the call. The task
  // is finished on failure as well as on success, before the result goes back.
  Status run(const std::vector<DownloadItem>& items, bool verify, std::uint32_t concurrency) {
    auto task = start_task(tasks, "bench", "Bench", std::nullopt);
    auto r =
        download_files(Downloader{client, app.runtime, concurrency, claims}, task, items, verify);
    finish_task(task);
    return r;
  }
};

std::vector<DownloadItem> items_for(const Tree& t, int port, const fs::path& dest) {
  std::vector<DownloadItem> items;
  for (std::size_t i = 0; i < t.names.size(); ++i)
    items.push_back({"http://127.0.0.1:" + std::to_string(port) + "/" + t.names[i],
                     dest / t.names[i], t.sizes[i], t.sha1s[i]});
  return items;
}

// Decimal megabytes, unlike peak_rss_mb, which divides KiB by 1024.
double mb(std::uint64_t bytes) {
  return static_cast<double>(bytes) / 1e6;
}

// One core's SHA-1 speed over 16 KiB blocks, in MB/s, as openssl measures it.
double openssl_sha1_mb_per_s() {
  // popen starts a shell, so a missing openssl shows up as empty output, not as a null pointer.
  // Both cases end in 0.
  FILE* p = ::popen("openssl speed -seconds 3 sha1 2>/dev/null", "r");
  if (!p) return 0;
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  std::istringstream lines(out);
  std::string line, last;
  // The last line starting with sha1 is the result row, whose final column is the largest block
  // size.
  while (std::getline(lines, line))
    if (line.rfind("sha1", 0) == 0) last = line;
  auto space = last.find_last_of(' ');
  if (space == std::string::npos) return 0;
  // atof stops at the trailing k: "1500000.00k" becomes 1500 MB/s.
  return std::atof(last.c_str() + space + 1) / 1000.0;  // the column is in 1000s of bytes/s
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 3000;
  std::size_t loops = 1;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--files" && i + 1 < argc)
      count = std::stoul(argv[++i]);
    else if (a == "--loops" && i + 1 < argc)
      loops = std::max(1ul, std::stoul(argv[++i]));
    else if (a == "--keep")
      keep = true;
  }
  // The server is looked for beside this executable, whatever the working directory.
  fs::path self = fs::read_symlink("/proc/self/exe");
  fs::path server_exe = self.parent_path() / "download_bench_server";
  // mkdtemp writes the final name into this array, so it can't be a string literal.
  char tmpl[] = "/tmp/quarn-download-bench-XXXXXX";
  fs::path work = ::mkdtemp(tmpl);

  auto t0 = Clock::now();
  Tree tree = make_tree(work / "srv", count);
  std::printf("tree: %zu files, %.1f MB, made in %.2f s\n", tree.names.size(), mb(tree.total),
              seconds_since(t0));

  int rc = 0;
  {
    // Server and Bench live in this block so that both are destroyed before the tree is removed
    // below.
    Server server;
    if (!start_server(server, server_exe, work / "srv")) {
      std::fprintf(stderr, "cannot start %s\n", server_exe.c_str());
      return 1;
    }
    Bench bench(work / "data");

    for (std::uint32_t c : {16u, 64u}) {
      // Each limit gets an empty folder of its own; files left by the first run would otherwise
      // count as present in the second. dest64 is used again further down.
      fs::path dest = work / ("dest" + std::to_string(c));
      auto items = items_for(tree, server.port, dest);
      auto start = Clock::now();
      auto r = bench.run(items, true, c);
      double s = seconds_since(start);
      if (!r) {
        std::printf("download_files c=%u: FAILED: %s\n", c, r.error().display().c_str());
        rc = 1;
        continue;
      }
      std::printf("download_files c=%u verify: %.2f s, %.1f MB/s, %.0f files/s, peak RSS %.1f MB\n",
                  c, s, mb(tree.total) / s, static_cast<double>(count) / s, peak_rss_mb());
    }

    if (loops > 1) {
      // The same 16 in flight as `loops` calls at once, each driving its own
      // receive loop on a share of the list.
      std::vector<std::vector<DownloadItem>> shares(loops);
      auto items = items_for(tree, server.port, work / "dest-loops");
      // Deals the files out in turn: with 3 loops, share 0 gets files 0, 3, 6 and so on, which
      // mixes the sizes in each share.
      for (std::size_t i = 0; i < items.size(); ++i) shares[i % loops].push_back(items[i]);
      std::atomic<bool> failed{false};
      auto start = Clock::now();
      {
        // The jthreads join when this block ends, so the time taken after it covers the slowest
        // call.
        std::vector<std::jthread> calls;
        for (auto& share : shares)
          calls.emplace_back([&, share] {
            // Integer division: 4 calls get 4 each, while 3 calls get 5 each, 15 in all.
            if (!bench.run(share, true, static_cast<std::uint32_t>(16 / loops))) failed = true;
          });
      }
      double s = seconds_since(start);
      if (failed) rc = 1;
      std::printf("download_files 16 in flight as %zu calls at once: %.2f s, %.1f MB/s%s\n", loops,
                  s, mb(tree.total) / s, failed ? " (FAILED)" : "");
    }

    {
      fs::path dest = work / "dest-curl";
      std::ofstream config(work / "curl.cfg");
      std::ofstream sums(work / "sha1.txt");
      for (std::size_t i = 0; i < tree.names.size(); ++i) {
        config << "url = \"http://127.0.0.1:" << server.port << "/" << tree.names[i] << "\"\n"
               << "output = \"" << (dest / tree.names[i]).string() << "\"\n";
        // The format sha1sum -c reads: hash, two spaces, path.
        sums << tree.sha1s[i] << "  " << (dest / tree.names[i]).string() << "\n";
      }
      // Both lists must be flushed to disk before curl and sha1sum open them.
      config.close();
      sums.close();
      auto start = Clock::now();
      std::string cmd =
          "curl --silent --show-error --no-progress-meter --fail --create-dirs --parallel "
          "--parallel-max 16 -K " +
          (work / "curl.cfg").string();
      int curl_rc = std::system(cmd.c_str());
      double fetch = seconds_since(start);
      auto hash_start = Clock::now();
      // Hashing starts only once curl is done, so the two times are added; download_files checks
      // hashes within its one timed run.
      int sum_rc = std::system(("sha1sum --quiet -c " + (work / "sha1.txt").string()).c_str());
      double hash = seconds_since(hash_start);
      double s = fetch + hash;
      std::printf(
          "curl --parallel-max 16 + sha1sum: %.2f s (fetch %.2f s, hash %.2f s), %.1f MB/s, "
          "%.0f files/s%s\n",
          s, fetch, hash, mb(tree.total) / s, static_cast<double>(count) / s,
          curl_rc == 0 && sum_rc == 0 ? "" : " (FAILED)");
    }

    // The tree fetched at c=64 is complete: nothing should be requested.
    auto items = items_for(tree, server.port, work / "dest64");
    // Starts above any real time so that the first pass replaces it. The best of five filters out
    // noise from the rest of the machine.
    double best = 1e9;
    for (int k = 0; k < 5; ++k) {
      auto start = Clock::now();
      auto r = bench.run(items, false, 16);
      best = std::min(best, seconds_since(start));
      if (!r) rc = 1;
    }
    std::printf("all present, no verify: %.1f ms for %zu files (best of 5; goal < 100 ms)\n",
                best * 1000, count);

    auto start = Clock::now();
    auto r = bench.run(items, true, 16);
    double s = seconds_since(start);
    if (!r) rc = 1;
    // hardware_concurrency may return 0 when the count is unknown; the floor keeps the division
    // below valid.
    unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    double rate = mb(tree.total) / s;
    std::printf("all present, verify: %.2f s, %.0f MB/s on %u cores = %.0f MB/s per core\n", s,
                rate, cores, rate / cores);
    std::printf("openssl speed sha1 (16 KiB blocks), one core: %.0f MB/s\n",
                openssl_sha1_mb_per_s());
  }
  if (!keep) fs::remove_all(work);
  return rc;
}
