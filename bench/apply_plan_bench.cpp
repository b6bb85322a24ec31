// Plan application benchmark over loopback: a plan of 150 mod files (about
// 300 MB) served by a separate process, carried out by install_plan_worker
// (checks, one verified download call, the index update) on a fresh
// instance each round, against curl's parallel mode plus sha1sum of the
// same files. The target is a ratio of at most 1.2.
//
//   apply_plan_bench [--files N] [--mb-each M] [--rounds R] [--keep]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_server.hpp"
#include "commands/contexts.hpp"
#include "content/apply_plan.hpp"
#include "content/content_index.hpp"
#include "instances/store.hpp"
#include "net/endpoints.hpp"
#include "state/app_state.hpp"
#include "support/test_state.hpp"
#include "util/hash.hpp"

namespace fs = std::filesystem;
using namespace quarn;
using Clock = std::chrono::steady_clock;

namespace {

// Reads the steady clock, so a change of the system time during a round can't bend the result.
double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// The three lists run in parallel: index i is the same file in each. `total` is the sum of `sizes`
// in bytes.
struct Served {
  std::vector<std::string> names;
  std::vector<std::uint64_t> sizes;
  std::vector<std::string> sha1s;
  std::uint64_t total = 0;
};

// Sizes spread around the mean (half to one and a half times), bytes from
// a xorshift so nothing compresses or repeats.
Served make_files(const fs::path& root, std::size_t count, double mb_each) {
  Served s;
  // The state must not be zero, because a xorshift would then give nothing but zeros. It is fixed
  // and carries on from file to file, so the files differ from each other but are the same in each
  // run of the benchmark.
  std::uint64_t x = 0x9e3779b97f4a7c15ull;
  std::string buf;
  fs::create_directories(root / "files");
  for (std::size_t i = 0; i < count; ++i) {
    // The factor goes from 0.5 to 1.5 in steps of 0.1 and repeats after eleven files. With the
    // default mean of 2 MB that is 1 to 3 MB a file, and 150 files come to about 297 MB.
    const double f = 0.5 + static_cast<double>(i % 11) / 10.0;
    const auto size = static_cast<std::uint64_t>(mb_each * f * 1e6);
    buf.resize(size);
    // Writes whole words of 8 bytes. Up to 7 bytes at the end keep what the buffer already held,
    // which does no harm because the file and its hash are both taken from this same buffer.
    for (std::size_t k = 0; k + 8 <= size; k += 8) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      std::memcpy(buf.data() + k, &x, 8);
    }
    const std::string name = "mod-" + std::to_string(i) + ".jar";
    std::ofstream(root / "files" / name, std::ios::binary)
        .write(buf.data(), static_cast<long>(size));
    s.names.push_back(name);
    s.sizes.push_back(size);
    s.sha1s.push_back(sha1_hex(buf));
    s.total += size;
  }
  return s;
}

// Turns the served files into the plan a real install would carry. The URL follows the `files`
// folder that make_files wrote under the server's root, and the hash and size are the ones taken
// there, so the download can be checked against them.
InstallPlan plan_for(const Served& s, const std::string& origin, const std::string& id) {
  InstallPlan plan;
  plan.instance_id = id;
  for (std::size_t i = 0; i < s.names.size(); ++i) {
    PlannedFile f;
    f.project_id = "P" + std::to_string(i);
    f.version_id = "V" + std::to_string(i);
    f.title = s.names[i];
    f.version_number = "1.0";
    f.file_name = s.names[i];
    f.url = origin + "/files/" + s.names[i];
    f.sha1 = s.sha1s[i];
    f.size = s.sizes[i];
    f.project_type = "mod";
    f.reason = "requested";
    plan.files.push_back(std::move(f));
  }
  return plan;
}

// Fetches and checks the same files with curl and sha1sum, and gives the seconds taken or -1 when
// either program fails. Writing the two lists and deleting the downloads stay outside the timing.
double curl_round(const Served& s, const std::string& origin, const fs::path& work, int round) {
  const fs::path dest = work / ("curl-" + std::to_string(round));
  {
    // Both streams close at the end of this block, so the lists are complete on disk before curl
    // and sha1sum open them.
    std::ofstream config(work / "curl.cfg");
    std::ofstream sums(work / "sha1.txt");
    for (std::size_t i = 0; i < s.names.size(); ++i) {
      config << "url = \"" << origin << "/files/" << s.names[i] << "\"\n"
             << "output = \"" << (dest / s.names[i]).string() << "\"\n";
      // sha1sum's own list format: the hash, two spaces, the path.
      sums << s.sha1s[i] << "  " << (dest / s.names[i]).string() << "\n";
    }
  }
  const auto start = Clock::now();
  const int curl_rc =
      std::system(("curl --silent --show-error --no-progress-meter --fail --create-dirs --parallel "
                   "--parallel-max 16 -K " +
                   (work / "curl.cfg").string())
                      .c_str());
  const int sum_rc = std::system(("sha1sum --quiet -c " + (work / "sha1.txt").string()).c_str());
  const double took = seconds_since(start);
  fs::remove_all(dest);
  return curl_rc == 0 && sum_rc == 0 ? took : -1;
}

// Takes a copy, so the caller's list keeps its order. For an even count it gives the upper of the
// two middle values: 3 for 1, 2, 3, 4. The list must not be empty, which main ensures by running
// at least one round.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 150;
  double mb_each = 2.0;
  int rounds = 5;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--files" && i + 1 < argc)
      count = std::stoul(argv[++i]);
    else if (a == "--mb-each" && i + 1 < argc)
      mb_each = std::atof(argv[++i]);
    else if (a == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--keep")
      keep = true;
  }
  // The server program is looked for beside this one, whatever the current directory is.
  const fs::path self = fs::read_symlink("/proc/self/exe");
  char tmpl[] = "/tmp/quarn-apply-plan-bench-XXXXXX";
  const fs::path work = ::mkdtemp(tmpl);
  const Served served = make_files(work / "srv", count, mb_each);
  std::printf("plan: %zu files, %.1f MB\n", count, static_cast<double>(served.total) / 1e6);

  int rc = 0;
  {
    // Declared first in the block, so it is destroyed last: the server outlives the app that
    // fetches from it, and is stopped before the work folder is removed. An early return in the
    // block stops it as well.
    bench::Server server;
    if (!bench::start_server(server, self.parent_path() / "download_bench_server", work / "srv")) {
      std::fprintf(stderr, "cannot start download_bench_server\n");
      return 1;
    }
    const std::string origin = "http://127.0.0.1:" + std::to_string(server.port);
    testing::TestApp app;
    // The plan's URLs start with this same origin, so the app's CDN endpoint and the files it is
    // asked to fetch agree.
    app.state->endpoints.modrinth_cdn = *parse_endpoint(origin);

    std::vector<double> ours, theirs;
    for (int r = 0; r < rounds; ++r) {
      // A new id each round, so the worker finds nothing installed from the round before. The
      // instance is saved before the clock starts.
      Instance instance;
      instance.id = "bench-" + std::to_string(r);
      if (!save_instance(folders(*app.state), instance)) return 1;
      const auto start = Clock::now();
      install_plan_worker(core(*app.state), *app.state->content_locks,
                          plan_for(served, origin, instance.id));
      const double took = seconds_since(start);
      const auto index = load_content_index(folders(*app.state), instance.id);
      // A round that left files out would look fast, so the index must hold one entry for each
      // planned file. A mismatch fails the whole run but lets the other rounds go on.
      if (index.size() != count) {
        std::printf("round %d: the index holds %zu entries, not %zu (FAILED)\n", r, index.size(),
                    count);
        rc = 1;
      }
      // Removes the folder above the game folder, so that a full set of files doesn't pile up on
      // disk with each round.
      fs::remove_all(resolve_game_dir(folders(*app.state), instance).parent_path());
      // curl runs in the same round, right after the worker, so a slow spell of the machine is
      // likely to touch both figures.
      const double curl = curl_round(served, origin, work, r);
      if (curl < 0) rc = 1;
      ours.push_back(took);
      theirs.push_back(curl);
      std::printf("round %d: apply_plan %.3f s, curl + sha1sum %.3f s\n", r, took, curl);
    }
    // The ratio is the worker's median over curl's, so above 1 means slower than curl. It is only
    // printed: the exit code tells of failed rounds, not of a missed target.
    const double a = median(ours), b = median(theirs);
    std::printf(
        "median: apply_plan %.3f s (%.0f MB/s), curl --parallel-max 16 + sha1sum %.3f s; "
        "ratio %.2f (target <= 1.2)\n",
        a, static_cast<double>(served.total) / 1e6 / a, b, a / b);
    std::printf("best: apply_plan %.3f s, curl + sha1sum %.3f s\n",
                *std::min_element(ours.begin(), ours.end()),
                *std::min_element(theirs.begin(), theirs.end()));
  }
  if (!keep) fs::remove_all(work);
  return rc;
}
