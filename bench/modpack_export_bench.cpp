// Modpack export benchmark: the instance the realistic Fabric pack installs
// (about 400 MB of mods, resource packs, shader packs, configs and options
// with its overrides) exported by export_mrpack_worker with an empty content
// index, so that every file is packed, against zip -6 -r of the same
// top-level names in the same rounds. The target: within 10% of zip.
//
//   modpack_export_bench [--files N] [--mb M] [--override-mb M] [--rounds R] [--keep]

#include <cstdio>
#include <string>
#include <vector>

#include "commands/contexts.hpp"
#include "modpack/export.hpp"
#include "modpack_bench.hpp"

using namespace quarn;
using namespace quarn::bench;

namespace {

const std::vector<std::string> kInclude = {"mods", "config", "resourcepacks", "shaderpacks",
                                           "options.txt"};

std::uint64_t tree_bytes(const fs::path& game_dir) {
  std::uint64_t total = 0;
  for (const auto& name : kInclude) {
    const fs::path p = game_dir / name;
    if (fs::is_regular_file(p)) total += fs::file_size(p);
    if (!fs::is_directory(p)) continue;
    for (const auto& e : fs::recursive_directory_iterator(p))
      if (e.is_regular_file()) total += e.file_size();
  }
  return total;
}

// zip of the same names into a fresh archive; `flags` beside -6 -r.
double zip_round(const fs::path& work, const fs::path& game_dir, const std::string& flags,
                 const std::string& names, int round, int& rc) {
  const fs::path out = work / ("zip-" + std::to_string(round) + ".zip");
  ::sync();
  const auto start = Clock::now();
  const int zrc = std::system(
      ("cd " + game_dir.string() + " && zip -q -6 -r" + flags + " " + out.string() + names)
          .c_str());
  const double took = seconds_since(start);
  fs::remove(out);
  if (zrc != 0) rc = 1;
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  bool keep = false;
  const PackSize size = parse_pack_size(argc, argv, rounds, keep);
  PackBench b;
  b.keep = keep;
  if (!b.start(size)) return 1;
  auto installed = b.install();
  if (!installed) {
    std::fprintf(stderr, "install failed: %s\n", installed.error().display().c_str());
    return 1;
  }
  const fs::path game_dir = installed->resolved_game_dir;
  const Instance instance = installed->instance;
  const std::uint64_t bytes = tree_bytes(game_dir);
  std::printf("tree: %.1f MB under %zu top-level names\n", static_cast<double>(bytes) / 1e6,
              kInclude.size());

  int rc = 0;
  std::vector<double> ours, theirs, theirs_all;
  for (int r = 0; r < rounds; ++r) {
    const fs::path out = b.work / ("export-" + std::to_string(r) + ".mrpack");
    ExportOptions options{"Bench Export", "1.0.0", std::nullopt, kInclude, out.string()};
    ::sync();
    auto start = Clock::now();
    auto written = export_mrpack_worker(core(*b.app->state), instance, options, ContentIndex{});
    const double took = seconds_since(start);
    if (!written) {
      std::printf("round %d: export failed: %s (FAILED)\n", r, written.error().display().c_str());
      return 1;
    }
    const double packed = static_cast<double>(fs::file_size(out)) / 1e6;
    fs::remove(out);

    std::string names;
    for (const auto& n : kInclude) names += " " + n;
    const double zip_took = zip_round(b.work, game_dir, "", names, r, rc);
    const double zip_all_took = zip_round(b.work, game_dir, " -n :", names, r, rc);
    ours.push_back(took);
    theirs.push_back(zip_took);
    theirs_all.push_back(zip_all_took);
    std::printf(
        "round %d: export %.2f s (%.1f MB written), zip -6 -r %.2f s, zip -6 -r -n : %.2f s\n", r,
        took, packed, zip_took, zip_all_took);
  }
  const double a = median(ours), z = median(theirs), za = median(theirs_all);
  std::printf(
      "median: export %.2f s (%.0f MB/s), zip -6 -r %.2f s, ratio %.2f (target <= 1.1); "
      "zip -6 -r -n : %.2f s, ratio %.2f\n",
      a, static_cast<double>(bytes) / 1e6 / a, z, a / z, za, a / za);
  std::printf("best: export %.2f s, zip -6 -r %.2f s, zip -6 -r -n : %.2f s\n",
              *std::min_element(ours.begin(), ours.end()),
              *std::min_element(theirs.begin(), theirs.end()),
              *std::min_element(theirs_all.begin(), theirs_all.end()));
  return rc;
}
