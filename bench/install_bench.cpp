// Install benchmark: a version with 60 libraries and 3,500 asset objects
// (about 400 MB) served over loopback by download_bench_server in a process
// of its own. Measures a cold install (wall time, peak RSS) against
// curl --parallel --parallel-max 16 plus sha1sum over the same files, the
// warm check before every launch (verify off), and a repair (verify on)
// against openssl's SHA-1 speed.
//
//   install_bench [--keep]

#include <fmt/format.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "app/subsystems.hpp"
#include "bench_server.hpp"
#include "commands/contexts.hpp"
#include "instances/store.hpp"
#include "minecraft/install/install.hpp"
#include "net/http_client.hpp"
#include "platform/fs.hpp"
#include "shell/headless_shell.hpp"
#include "state/settings.hpp"
#include "util/hash.hpp"

namespace {

using namespace quarn;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using json::Value;

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

using bench::Server;
using bench::start_server;

// The mirror generator: files with a realistic size mix, and the documents
// that name them, written under `root` as the server serves them.
struct Mirror {
  std::vector<std::string> paths;  // served paths of every game file
  std::vector<std::string> sha1s;
  std::uint64_t total = 0;
};

std::string random_bytes(std::mt19937_64& rng, std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    std::uint64_t v = rng();
    std::memcpy(&s[i], &v, 8);
  }
  return s;
}

Mirror make_mirror(const fs::path& root, const std::string& base) {
  Mirror m;
  std::mt19937_64 rng(42);
  auto add = [&](const std::string& path, std::size_t size) {
    std::string bytes = random_bytes(rng, size);
    std::string sha = sha1_hex(bytes);
    (void)write_atomic(root / path.substr(1), bytes, Durability::Cache);
    m.paths.push_back(path);
    m.sha1s.push_back(sha);
    m.total += size;
    return Value{{"sha1", sha}, {"size", size}, {"url", base + path}};
  };
  Value libraries = Value::array();
  for (int i = 0; i < 60; ++i) {
    // Most libraries are small; a few (the game's engine, codecs) are large.
    std::size_t size = i % 10 == 0 ? 4'000'000 : 30'000 + static_cast<std::size_t>(rng() % 900'000);
    std::string rel = fmt::format("org/bench/lib{}/1.0/lib{}-1.0.jar", i, i);
    Value a = add("/libraries/" + rel, size);
    a["path"] = rel;
    libraries.push_back(
        {{"name", fmt::format("org.bench:lib{}:1.0", i)}, {"downloads", {{"artifact", a}}}});
  }
  Value objects = Value::object();
  for (int i = 0; i < 3500; ++i) {
    // Textures and lang files of a few KB, sounds up to about a megabyte.
    std::size_t size = i % 5 == 0 ? 100'000 + static_cast<std::size_t>(rng() % 500'000)
                                  : 2'000 + static_cast<std::size_t>(rng() % 60'000);
    std::string bytes = random_bytes(rng, size);
    std::string hash = sha1_hex(bytes);
    std::string path = "/assets/" + hash.substr(0, 2) + "/" + hash;
    (void)write_atomic(root / path.substr(1), bytes, Durability::Cache);
    m.paths.push_back(path);
    m.sha1s.push_back(hash);
    m.total += size;
    objects[fmt::format("minecraft/bench/{}.ogg", i)] = {{"hash", hash}, {"size", size}};
  }
  std::string index = Value{{"objects", objects}}.dump();
  (void)write_atomic(root / "index/bench.json", index, Durability::Cache);
  Value version = {
      {"id", "bench"},
      {"type", "release"},
      {"mainClass", "net.minecraft.client.main.Main"},
      {"assetIndex",
       {{"id", "bench"},
        {"sha1", sha1_hex(index)},
        {"size", index.size()},
        {"url", base + "/index/bench.json"}}},
      {"downloads", {{"client", add("/client/bench.jar", 22'000'000)}}},
      {"libraries", libraries},
  };
  std::string doc = version.dump();
  (void)write_atomic(root / "versions/bench.json", doc, Durability::Cache);
  Value manifest = {{"latest", {{"release", "bench"}, {"snapshot", "bench"}}},
                    {"versions",
                     {{{"id", "bench"},
                       {"type", "release"},
                       {"url", base + "/versions/bench.json"},
                       {"releaseTime", "2024-01-01T00:00:00+00:00"},
                       {"sha1", sha1_hex(doc)}}}}};
  (void)write_atomic(root / "mc/game/version_manifest_v2.json", manifest.dump(), Durability::Cache);
  return m;
}

struct Bench {
  std::shared_ptr<HeadlessShell> shell = std::make_shared<HeadlessShell>();
  AppHandle app{shell, std::make_shared<Runtime>()};
  AppState state;

  Bench(const fs::path& data, const std::string& base) {
    state.app_handle = app;
    state.data_dir = data;
    state.settings.reset(default_settings());
    state.task_registry.set_app(app);
    (void)install_subsystems(state);
    state.client = *HttpClient::create();
    state.endpoints.version_manifest = *parse_endpoint(base);
    state.endpoints.libraries = *parse_endpoint(base + "/libraries");
    state.endpoints.resources = *parse_endpoint(base + "/assets");
    Instance i = instance_default();
    i.id = "bench";
    i.game_version = "bench";
    i.java_path = "/bin/sh";  // the runtime is not what this measures
    (void)save_instance(folders(state), i);
  }

  double install(bool verify) {
    auto task = start_task(state.task_registry, "install", "Bench", std::nullopt);
    auto start = Clock::now();
    auto r =
        install_version(installer(state), *load_instance(folders(state), "bench"), task, verify);
    double s = seconds_since(start);
    finish_task(task);
    if (!r) std::printf("  install failed: %s\n", r.error().display().c_str());
    return s;
  }
};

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

long peak_rss_mb() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  bool keep = argc > 1 && std::string(argv[1]) == "--keep";
  fs::path self = fs::read_symlink("/proc/self/exe");
  char tmpl[] = "/tmp/quarn-install-bench-XXXXXX";
  fs::path work = ::mkdtemp(tmpl);
  {
    Server server;
    if (!start_server(server, self.parent_path() / "download_bench_server", work / "srv")) {
      std::fprintf(stderr, "cannot start download_bench_server\n");
      return 1;
    }
    std::string base = fmt::format("http://127.0.0.1:{}", server.port);
    auto t0 = Clock::now();
    Mirror m = make_mirror(work / "srv", base);
    // Each timed phase starts with nothing left to write back: the mirror's
    // 400 MB written back during the install would be counted against it.
    ::sync();
    std::printf("mirror: %zu files, %.1f MB, made in %.2f s; %u cores\n", m.paths.size(),
                m.total / 1e6, seconds_since(t0), std::thread::hardware_concurrency());
    long rss_before = peak_rss_mb();

    Bench bench(work / "data", base);
    double cold = bench.install(false);
    std::printf("cold install: %.2f s (%.1f MB/s), peak RSS %ld MB (%ld MB before)\n", cold,
                m.total / 1e6 / cold, peak_rss_mb(), rss_before);

    std::ofstream config(work / "curl.cfg"), sums(work / "sha1.txt");
    for (std::size_t i = 0; i < m.paths.size(); ++i) {
      fs::path out = work / "curl" / m.paths[i].substr(1);
      config << "url = \"" << base << m.paths[i] << "\"\noutput = \"" << out.string() << "\"\n";
      sums << m.sha1s[i] << "  " << out.string() << "\n";
    }
    config.close();
    sums.close();
    ::sync();
    auto start = Clock::now();
    int rc = std::system(
        ("curl --silent --no-progress-meter --show-error --fail --create-dirs --parallel "
         "--parallel-max 16 -K " +
         (work / "curl.cfg").string())
            .c_str());
    double fetch = seconds_since(start);
    start = Clock::now();
    rc |= std::system(("sha1sum --quiet -c " + (work / "sha1.txt").string()).c_str());
    double hash = seconds_since(start);
    std::printf("curl --parallel-max 16 + sha1sum: %.2f s (fetch %.2f, hash %.2f)%s; ratio %.2f\n",
                fetch + hash, fetch, hash, rc ? " FAILED" : "", cold / (fetch + hash));

    double warm = 1e9;
    for (int k = 0; k < 5; ++k) warm = std::min(warm, bench.install(false));
    std::printf("warm check (verify off): best of 5 %.0f ms\n", warm * 1000);

    double repair = bench.install(true);
    double per_core = openssl_sha1_mb_per_s();
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf(
        "repair (verify on): %.2f s, %.0f MB/s hashed; openssl sha1 %.0f MB/s per core, "
        "%.0f%% of %u cores\n",
        repair, m.total / 1e6 / repair, per_core,
        100.0 * (m.total / 1e6 / repair) / (per_core * cores), cores);
  }
  if (!keep) fs::remove_all(work);
  return 0;
}
