// Self-update benchmark over loopback: a 60 MB update fetched and its
// minisign signature checked as it arrives, against `curl -o` followed by
// `minisign -V` of the same file, with the peak memory the fetch adds.
//
//   update_bench [--mb 60] [--runs 7]

#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "bench_memory.hpp"
#include "bench_server.hpp"
#include "bench_timing.hpp"
#include "net/http_client.hpp"
#include "platform/fs.hpp"
#include "platform/temporaries.hpp"
#include "update/install.hpp"
#include "util/base64.hpp"

namespace fs = std::filesystem;
using namespace quarn;

namespace {

// Fills a served directory with one pseudo-random file, signs it with a key pair made on the spot,
// and times two ways of getting and checking it. main prepares things in a fixed order because
// each step feeds the next: the signature needs the finished file, the URL needs the server's
// port, and the offer needs both. fetch_signed_update is then timed over all runs with resident
// memory sampled around it, and the external pair of programs is timed afterwards.
void write_random(const fs::path& file, std::uint64_t bytes) {
  std::ofstream out(file, std::ios::binary);
  // Carried across blocks, so no block restarts the sequence. It must start nonzero, because
  // shifts and xors would keep zero at zero; the fixed start gives the same bytes on every run.
  std::uint64_t s = 0x9e3779b97f4a7c15ull;
  std::string block(1 << 20, '\0');
  for (std::uint64_t left = bytes; left > 0;) {
    for (std::size_t i = 0; i + 8 <= block.size(); i += 8) {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      std::memcpy(block.data() + i, &s, 8);
    }
    // Cuts the last block to what is left: 1,572,864 bytes go out as 1,048,576 and then 524,288.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
    out.write(block.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t mb = 60;
  int runs = 7;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--mb") == 0) mb = std::strtoull(argv[++i], nullptr, 10);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[++i]);
  }
  auto tmp = PrivateTempDir::make("quarn-update-bench-");
  if (!tmp) return 1;
  const fs::path root = tmp->path() / "served";
  fs::create_directories(root);
  const fs::path file = root / "quarn";
  write_random(file, mb << 20);
  const fs::path pub = tmp->path() / "key.pub", key = tmp->path() / "key.key";
  const fs::path sig = tmp->path() / "quarn.minisig";
  // -W leaves the secret key without a password, so neither this call nor the signing below stops
  // to ask for one.
  bench::run_program({"minisign", "-G", "-W", "-f", "-p", pub.string(), "-s", key.string()});
  bench::run_program(
      {"minisign", "-S", "-W", "-s", key.string(), "-m", file.string(), "-x", sig.string()});

  bench::Server server;
  if (!bench::start_server(server, fs::path(argv[0]).parent_path() / "download_bench_server",
                           root)) {
    std::fprintf(stderr, "the file server did not start\n");
    return 1;
  }
  const std::string url = fmt::format("http://127.0.0.1:{}/quarn", server.port);
  auto client = HttpClient::create();
  auto parsed_key = parse_minisign_key(*read_file(pub));
  auto updates = parse_endpoint(fmt::format("http://127.0.0.1:{}", server.port));
  if (!client || !parsed_key || !updates) return 1;
  UpdateOffer offer;
  offer.version = "9.9.9";
  offer.download = {url, base64_encode(*read_file(sig))};
  UpdateInstall install{.client = **client,
                        .updates = *updates,
                        .offer = offer,
                        .key = *parsed_key,
                        .cache_dir = tmp->path(),
                        .program = tmp->path() / "x"};
  const fs::path ours = tmp->path() / "ours", theirs = tmp->path() / "theirs";

  auto fetch = [&] {
    auto s = fetch_signed_update(install, ours);
    if (!s) {
      std::fprintf(stderr, "%s\n", s.error().display().c_str());
      std::exit(1);
    }
  };
  // Idle: everything set up, nothing fetched yet.
  const long idle = bench::status_kib("VmRSS");
  // VmHWM only rises until it is reset, so without this the peak could come from the setup above
  // rather than from a fetch.
  bench::reset_peak();
  const auto ours_t = bench::time_it(fetch, runs);
  // Read before curl and minisign run, so the peak is the highest of all the fetches. The values
  // are in KiB: 20,480 idle and 30,720 at peak print as 10.0.
  const double peak_mb = static_cast<double>(bench::status_kib("VmHWM") - idle) / 1024;

  const auto theirs_t = bench::time_it(
      [&] {
        bench::run_program({"curl", "-s", "-o", theirs.string(), url});
        bench::run_program({"minisign", "-V", "-q", "-p", pub.string(), "-m", theirs.string(), "-x",
                            sig.string()});
      },
      runs);

  fmt::print("update of {} MB: fetch and verify {:.0f} ms best, {:.0f} ms median\n", mb,
             ours_t.best, ours_t.median);
  fmt::print("curl -o + minisign -V: {:.0f} ms best, {:.0f} ms median\n", theirs_t.best,
             theirs_t.median);
  fmt::print("ratio (median): {:.2f}x (goal 1.20x or less)\n", ours_t.median / theirs_t.median);
  fmt::print("peak memory above idle: {:.1f} MB (goal 64 MB or less)\n", peak_mb);
  return 0;
}
