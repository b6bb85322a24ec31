#pragma once
// The modpack benchmarks' common ground: the tests' realistic Fabric pack,
// its files served from a folder by download_bench_server in a process of
// its own, the game services from the tests' GameMirror, and an app on a
// temporary data folder with the pack's version already installed.

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_server.hpp"
#include "commands/contexts.hpp"
#include "instances/store.hpp"
#include "modpack/install.hpp"
#include "net/endpoints.hpp"
#include "state/app_state.hpp"
#include "support/game_mirror.hpp"
#include "support/mrpack_fixture.hpp"
#include "support/test_state.hpp"
#include "tasks/task.hpp"

namespace quarn::bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
inline long status_kib(const char* key) {
  std::ifstream in("/proc/self/status");
  const std::string want = std::string(key) + ":";
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(want)) return std::atol(line.c_str() + want.size());
  return -1;
}

// Starts a fresh peak: what setting up left in the heap goes back to the
// system, and the high-water mark drops to what is resident now.
inline bool reset_peak_rss() {
  ::malloc_trim(0);
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  return static_cast<bool>(clear);
}

struct PackSize {
  std::size_t files = 200;
  double download_mb = 350;
  double override_mb = 50;
};

inline PackSize parse_pack_size(int argc, char** argv, int& rounds, bool& keep) {
  PackSize s;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--files" && i + 1 < argc)
      s.files = std::stoul(argv[++i]);
    else if (a == "--mb" && i + 1 < argc)
      s.download_mb = std::atof(argv[++i]);
    else if (a == "--override-mb" && i + 1 < argc)
      s.override_mb = std::atof(argv[++i]);
    else if (a == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--keep")
      keep = true;
  }
  return s;
}

class PackBench {
 public:
  fs::path work;
  Server server;
  std::string origin;
  testing::GameMirror mirror;
  std::unique_ptr<testing::TestApp> app;
  testing::RealisticPack pack;
  fs::path archive;
  // The downloads as curl fetches them: address, place under a game folder.
  std::vector<std::pair<std::string, std::string>> downloads;

  bool start(const PackSize& size) {
    char tmpl[] = "/tmp/quarn-modpack-bench-XXXXXX";
    work = ::mkdtemp(tmpl);
    fs::create_directories(work / "srv" / "pack");
    const fs::path self = fs::read_symlink("/proc/self/exe");
    if (!start_server(server, self.parent_path() / "download_bench_server", work / "srv")) {
      std::fprintf(stderr, "cannot start download_bench_server\n");
      return false;
    }
    origin = "http://127.0.0.1:" + std::to_string(server.port);
    // The server takes paths as they come: names without spaces need no
    // escaping.
    auto served = [](std::string name) {
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    };
    const testing::PackFileHost host{
        [&](const std::string& name) { return origin + "/pack/" + served(name); },
        [&](const std::string& name, std::string bytes) {
          std::ofstream(work / "srv" / "pack" / served(name), std::ios::binary)
              .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }};
    testing::RealisticPackOptions options;
    options.file_count = size.files;
    options.download_bytes = static_cast<std::uint64_t>(size.download_mb * 1e6);
    options.override_bytes = static_cast<std::uint64_t>(size.override_mb * 1e6);
    pack = testing::realistic_fabric_pack(host, options);
    archive = pack.builder.write(work / "pack.mrpack");
    for (const auto& f : pack.builder.index["files"]) {
      if (f.contains("env") && f["env"].value("client", "") == "unsupported") continue;
      for (const auto& url : f["downloads"])
        if (url.get<std::string>().starts_with(origin + "/")) {
          downloads.emplace_back(url.get<std::string>(), f["path"].get<std::string>());
          break;
        }
    }
    // The builder's copy of the overrides is not needed again.
    pack.builder.entries.clear();
    pack.builder.entries.shrink_to_fit();

    app = std::make_unique<testing::TestApp>();
    mirror.point(app->state->endpoints);
    app->state->endpoints.modrinth_cdn = *parse_endpoint(origin);
    std::printf("pack: %zu downloads, %.1f MB; archive %.1f MB\n", downloads.size(),
                static_cast<double>(pack.download_bytes) / 1e6,
                static_cast<double>(fs::file_size(archive)) / 1e6);
    // The first install brings the game version and loader; the timed ones
    // find them in place.
    auto first = install();
    if (!first) {
      std::fprintf(stderr, "first install failed: %s\n", first.error().display().c_str());
      return false;
    }
    return true;
  }

  Result<InstanceView> install() {
    TaskHandle task = start_task(app->state->task_registry, "modpack", "Installing", std::nullopt);
    auto view = install_mrpack(installer(*app->state), app->state->running_games, task, archive,
                               std::nullopt);
    if (view)
      finish_task(task);
    else
      fail_task(task, view.error());
    return view;
  }

  // The faults of an installed game folder against the pack.
  std::vector<std::string> faults(const fs::path& game_dir) const {
    return testing::game_folder_faults(pack, game_dir);
  }

  ~PackBench() {
    if (!keep && !work.empty()) {
      app.reset();
      std::error_code ec;
      fs::remove_all(work, ec);
    }
  }
  bool keep = false;
};

}  // namespace quarn::bench
