// Modpack install benchmark: the tests' realistic Fabric pack (200 files,
// about 350 MB to download, its overrides besides) installed by
// install_mrpack over loopback with the game version already in place,
// against, in the same rounds, curl --parallel --parallel-max 16 of the same
// files plus sha1sum plus unzip -o of the overrides. Targets: a ratio of at
// most 1.2, and a peak resident set under 96 MB while installing.
//
//   modpack_install_bench [--files N] [--mb M] [--override-mb M] [--rounds R] [--keep]

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "modpack_bench.hpp"

using namespace quarn;
using namespace quarn::bench;

namespace {

double reference_round(const PackBench& b, int round) {
  const fs::path dest = b.work / ("reference-" + std::to_string(round));
  {
    std::ofstream config(b.work / "curl.cfg");
    std::ofstream sums(b.work / "sha1.txt");
    for (const auto& [url, path] : b.downloads) {
      config << "url = \"" << url << "\"\noutput = \"" << (dest / path).string() << "\"\n";
    }
    for (const auto& f : b.pack.builder.index["files"]) {
      const std::string path = f["path"];
      if (!f["hashes"].contains("sha1")) continue;
      if (f.contains("env") && f["env"].value("client", "") == "unsupported") continue;
      sums << f["hashes"]["sha1"].get<std::string>() << "  " << (dest / path).string() << "\n";
    }
  }
  ::sync();
  const auto start = Clock::now();
  int rc = std::system(("curl --silent --show-error --no-progress-meter --fail --create-dirs "
                        "--parallel --parallel-max 16 -K " +
                        (b.work / "curl.cfg").string())
                           .c_str());
  rc |= std::system(("sha1sum --quiet -c " + (b.work / "sha1.txt").string()).c_str());
  rc |= std::system(("unzip -q -o " + b.archive.string() +
                     " 'overrides/*' 'client-overrides/*' -d " + dest.string())
                        .c_str());
  const double took = seconds_since(start);
  fs::remove_all(dest);
  return rc == 0 ? took : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  bool keep = false;
  const PackSize size = parse_pack_size(argc, argv, rounds, keep);
  PackBench b;
  b.keep = keep;
  if (!b.start(size)) return 1;

  int rc = 0;
  std::vector<double> ours, theirs;
  std::vector<long> peaks;
  for (int r = 0; r < rounds; ++r) {
    ::sync();
    const bool reset = reset_peak_rss();
    const long before = status_kib("VmRSS");
    const auto start = Clock::now();
    auto view = b.install();
    const double took = seconds_since(start);
    const long peak = status_kib("VmHWM");
    if (!view) {
      std::printf("round %d: install failed: %s (FAILED)\n", r, view.error().display().c_str());
      return 1;
    }
    const fs::path game_dir = view->resolved_game_dir;
    const auto faults = b.faults(game_dir);
    if (!faults.empty()) {
      std::printf("round %d: %zu faults in the game folder, first: %s (FAILED)\n", r, faults.size(),
                  faults.front().c_str());
      rc = 1;
    }
    fs::remove_all(view->path);
    const double reference = reference_round(b, r);
    if (reference < 0) rc = 1;
    ours.push_back(took);
    theirs.push_back(reference);
    peaks.push_back(peak);
    std::printf(
        "round %d: install_mrpack %.2f s, peak RSS %.1f MB (%.1f MB before%s); curl + sha1sum + "
        "unzip %.2f s\n",
        r, took, peak / 1024.0, before / 1024.0, reset ? "" : ", peak not reset", reference);
  }
  const double a = median(ours), c = median(theirs);
  std::printf(
      "median: install_mrpack %.2f s (%.0f MB/s), curl --parallel-max 16 + sha1sum + unzip %.2f s; "
      "ratio %.2f (target <= 1.2)\n",
      a, static_cast<double>(b.pack.download_bytes) / 1e6 / a, c, a / c);
  std::printf(
      "best: install_mrpack %.2f s, reference %.2f s; peak RSS at most %.1f MB "
      "(target < 96 MB)\n",
      *std::min_element(ours.begin(), ours.end()), *std::min_element(theirs.begin(), theirs.end()),
      *std::max_element(peaks.begin(), peaks.end()) / 1024.0);
  return rc;
}
