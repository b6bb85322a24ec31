// Content scan benchmark: `scan_content` of an instance's mods folder of
// realistic jars against the loopback Modrinth of the tests.
//
// Cold: 300 jars of 20 KB to 12 MB (about 500 MB in all, sizes spread
// evenly on a log scale), each with a fabric.mod.json and a PNG icon, two
// thirds known to Modrinth, scanned with no content.json and no icon cache,
// against `sha1sum` over the same files plus an `unzip -p` of each jar's
// fabric.mod.json, alternated within each round. Goal: within 1.2x.
//
// Warm: a rescan with nothing changed (no content read, no request),
// beside `find -printf '%s %T@'` over the same folder. Goal: under 30 ms.
//
//   content_scan_bench [--jars 300] [--mb 500] [--runs 5] [--warm-runs 30]
//
// Time a Release build.

#include <fmt/format.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "commands/contexts.hpp"
#include "content/content_index.hpp"
#include "content/scan.hpp"
#include "instances/store.hpp"
#include "net/endpoints.hpp"
#include "state/app_state.hpp"
#include "support/modrinth_service.hpp"
#include "support/test_state.hpp"
#include "util/hash.hpp"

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
double best(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

void put_u16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}
void put_u32(std::string& out, std::uint32_t v) {
  put_u16(out, static_cast<std::uint16_t>(v & 0xffff));
  put_u16(out, static_cast<std::uint16_t>(v >> 16));
}

// A jar with stored entries: class data is already compressed in a real
// jar, so storing random bytes gives the archive its real weight without
// the cost of deflating 500 MB.
std::string stored_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out, central;
  for (const auto& [name, data] : entries) {
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const auto offset = static_cast<std::uint32_t>(out.size());
    const auto size = static_cast<std::uint32_t>(data.size());
    const auto name_len = static_cast<std::uint16_t>(name.size());
    put_u32(out, 0x04034b50);
    for (std::uint16_t v : {20, 0, 0, 0, 0x21})
      put_u16(out, v);  // version, flags, stored, time, date
    put_u32(out, crc);
    put_u32(out, size);
    put_u32(out, size);
    put_u16(out, name_len);
    put_u16(out, 0);
    out += name;
    out += data;
    put_u32(central, 0x02014b50);
    for (std::uint16_t v : {20, 20, 0, 0, 0, 0x21}) put_u16(central, v);
    put_u32(central, crc);
    put_u32(central, size);
    put_u32(central, size);
    put_u16(central, name_len);
    for (int k = 0; k < 4; ++k) put_u16(central, 0);  // extra, comment, disk, internal
    put_u32(central, 0);                              // external attributes
    put_u32(central, offset);
    central += name;
  }
  const auto central_offset = static_cast<std::uint32_t>(out.size());
  const auto central_size = static_cast<std::uint32_t>(central.size());
  out += central;
  put_u32(out, 0x06054b50);
  put_u16(out, 0);
  put_u16(out, 0);
  put_u16(out, static_cast<std::uint16_t>(entries.size()));
  put_u16(out, static_cast<std::uint16_t>(entries.size()));
  put_u32(out, central_size);
  put_u32(out, central_offset);
  put_u16(out, 0);
  return out;
}

std::string random_bytes(std::mt19937_64& rng, std::size_t n) {
  std::string s(n, '\0');
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    std::uint64_t v = rng();
    std::memcpy(s.data() + k, &v, 8);
  }
  for (; k < n; ++k) s[k] = static_cast<char>(rng());
  return s;
}

std::string sha512_text(const std::string& bytes) {
  unsigned char out[SHA512_DIGEST_LENGTH];
  SHA512(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out);
  return hex_encode(std::string_view(reinterpret_cast<const char*>(out), sizeof out));
}

std::string png_icon(std::mt19937_64& rng) {
  return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + random_bytes(rng, 2000);
}

double seconds_of(const std::function<void()>& fn) {
  auto start = Clock::now();
  fn();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double shell_seconds(const std::string& command) {
  int status = 0;
  double s = seconds_of([&] { status = std::system(command.c_str()); });
  if (status != 0) fmt::print(stderr, "command failed ({}): {}\n", status, command);
  return s;
}

std::string quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

}  // namespace

int main(int argc, char** argv) {
  int jars = 300, runs = 5, warm_runs = 30;
  double total_mb = 500;
  for (int k = 1; k < argc; ++k) {
    std::string a = argv[k];
    if (a == "--jars" && k + 1 < argc)
      jars = std::atoi(argv[++k]);
    else if (a == "--mb" && k + 1 < argc)
      total_mb = std::atof(argv[++k]);
    else if (a == "--runs" && k + 1 < argc)
      runs = std::atoi(argv[++k]);
    else if (a == "--warm-runs" && k + 1 < argc)
      warm_runs = std::atoi(argv[++k]);
    else {
      fmt::print(stderr,
                 "usage: content_scan_bench [--jars N] [--mb N] [--runs N] [--warm-runs N]\n");
      return 2;
    }
  }

  ModrinthService modrinth;
  TestApp app;
  app.state->endpoints.modrinth_api = *parse_endpoint(modrinth.base());
  Instance instance;
  instance.id = "bench";
  if (!save_instance(folders(*app.state), instance)) return 1;
  const fs::path mods = resolve_game_dir(folders(*app.state), instance) / "mods";
  fs::create_directories(mods);

  // Sizes evenly spread on a log scale from 20 KB to 12 MB, scaled to the
  // total asked for.
  std::vector<double> sizes;
  double sum = 0;
  for (int k = 0; k < jars; ++k) {
    double t = jars == 1 ? 0 : static_cast<double>(k) / (jars - 1);
    sizes.push_back(20e3 * std::pow(12e6 / 20e3, t));
    sum += sizes.back();
  }
  std::mt19937_64 rng(7);
  std::shuffle(sizes.begin(), sizes.end(), rng);
  std::uint64_t bytes_total = 0;
  for (int k = 0; k < jars; ++k) {
    const auto size =
        static_cast<std::size_t>(std::clamp(sizes[k] * total_mb * 1e6 / sum, 20e3, 12e6));
    const std::string id = fmt::format("mod{:03}", k);
    Value fabric = {
        {"schemaVersion", 1},
        {"id", id},
        {"version", fmt::format("1.{}.0", k)},
        {"name", fmt::format("Mod number {}", k)},
        {"icon", {{"16", "assets/i16.png"}, {"64", fmt::format("assets/{}/icon.png", id)}}},
        {"depends", {{"fabricloader", ">=0.15"}, {"minecraft", "~1.20.1"}}}};
    std::string jar =
        stored_zip({{"fabric.mod.json", fabric.dump(2)},
                    {fmt::format("assets/{}/icon.png", id), png_icon(rng)},
                    {fmt::format("com/example/{}/Classes.bin", id), random_bytes(rng, size)}});
    const std::string file = id + ".jar";
    if (k % 3 != 2) {
      const std::string project = fmt::format("P{:05}", k);
      modrinth.add_project(project, fmt::format("Project {}", k));
      Value files =
          Value::array({{{"url", "https://cdn.example/" + file},
                         {"filename", file},
                         {"primary", true},
                         {"hashes", {{"sha1", sha1_hex(jar)}, {"sha512", sha512_text(jar)}}},
                         {"size", jar.size()}}});
      modrinth.add_version(project, fmt::format("V{:05}", k), file, "", {{"files", files}});
    }
    bytes_total += jar.size();
    write_text(mods / file, jar);
  }
  fmt::print("{} jars, {:.0f} MB, {} known to Modrinth\n", jars, bytes_total / 1e6,
             jars - jars / 3);

  const fs::path index_file = content_index_file(folders(*app.state), instance.id);
  const fs::path icons = app.state->data_dir / "cache" / "icons";
  auto scan = [&] {
    auto rows = scan_content(core(*app.state), *app.state->content_locks, instance, "mods");
    if (!rows || rows->size() != static_cast<std::size_t>(jars)) {
      fmt::print(stderr, "scan failed: {}\n", rows ? "wrong row count" : rows.error().display());
      std::exit(1);
    }
  };
  const std::string baseline = fmt::format(
      "cd {} && sha1sum *.jar >/dev/null && for f in *.jar; do unzip -p \"$f\" fabric.mod.json "
      ">/dev/null; done",
      quoted(mods));

  // One scan and one baseline first, so both read from the page cache.
  scan();
  shell_seconds(baseline);

  // sha1sum alone, for a view of the hashing without the process starts.
  const std::string hashing = fmt::format("cd {} && sha1sum *.jar >/dev/null", quoted(mods));
  std::vector<double> cold, reference, sha1sum_only;
  for (int r = 0; r < runs; ++r) {
    fs::remove(index_file);
    fs::remove_all(icons);
    cold.push_back(seconds_of(scan));
    reference.push_back(shell_seconds(baseline));
    sha1sum_only.push_back(shell_seconds(hashing));
  }
  std::size_t entries = load_content_index(folders(*app.state), instance.id).size();
  std::size_t local = 0;
  for (const auto& [k, e] : load_content_index(folders(*app.state), instance.id))
    local += e.source == "local";

  std::vector<double> warm, find;
  modrinth.clear_requests();
  for (int r = 0; r < warm_runs; ++r) {
    warm.push_back(seconds_of(scan) * 1e3);
    find.push_back(
        shell_seconds(fmt::format("find {} -printf '%s %T@\\n' >/dev/null", quoted(mods))) * 1e3);
  }
  const std::size_t warm_requests = modrinth.requests().size();

  fmt::print("cold scan:   best {:.3f} s, median {:.3f} s ({} entries, {} local)\n", best(cold),
             median(cold), entries, local);
  fmt::print("sha1sum + unzip -p loop: best {:.3f} s, median {:.3f} s\n", best(reference),
             median(reference));
  fmt::print("sha1sum alone: best {:.3f} s, median {:.3f} s\n", best(sha1sum_only),
             median(sha1sum_only));
  fmt::print("cold ratio:  best {:.2f}, median {:.2f} (goal at most 1.2)\n",
             best(cold) / best(reference), median(cold) / median(reference));
  fmt::print(
      "warm rescan: best {:.2f} ms, median {:.2f} ms, {} requests (goal under 30 ms, none)\n",
      best(warm), median(warm), warm_requests);
  fmt::print("find -printf '%s %T@': best {:.2f} ms, median {:.2f} ms\n", best(find), median(find));
  return 0;
}
