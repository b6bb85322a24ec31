// How soon Quarn's window shows something, how soon its Home page, and how
// much memory its process tree holds once started, against a bare WebKitGTK
// page of the same size on the same background (bench/bare_page_window.c).
// Every start gets a desktop of its own (Xvfb, openbox, a fresh HOME); the
// window is grabbed every 0.1 s from the start on. Quarn's version list
// comes from a loopback game mirror, as it would come from the network on a
// player's machine: offline, its boot waits out the request's retries. Mesa's shader cache is a
// fresh folder for the cold starts and a folder that one unmeasured start
// filled for the warm ones.
//
// Goals: first content within 1.5 s or 1.8x the bare page, whichever is the
// larger, cold and warm; Home within 2.5 s warm; the tree's memory 15-20 s
// after the start at most the bare page's plus 100 MiB.
//
//   build/test/bench/window_start_bench [--runs 3] [--pictures DIR] [--only quarn|bare]
//                                       [--cache cold|warm] [--env NAME=VALUE]...
// --pictures keeps each start's first frame with content and its first Home
// frame; --env adds to both programs' environment, to try a WebKit switch.

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/window_capture.hpp"
#include "support/app_window.hpp"
#include "support/child_process.hpp"
#include "support/desktop_session.hpp"
#include "support/game_mirror.hpp"
#include "support/temp_dir.hpp"
#include "support/test_png.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quarn;
using namespace quarn::testing;
using Clock = std::chrono::steady_clock;

// ---- the process tree, from /proc ----

struct ProcessFacts {
  int pid = 0;
  int parent = 0;
  std::string name;    // comm: WebKitWebProces, WebKitNetworkP, ...
  double cpu_s = 0;    // user + system
  double pss_mib = 0;  // 0 when not read
};

std::optional<ProcessFacts> read_process(int pid) {
  std::ifstream in(fmt::format("/proc/{}/stat", pid));
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const auto open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return std::nullopt;
  ProcessFacts p;
  p.pid = pid;
  p.name = stat.substr(open + 1, close - open - 1);
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  std::vector<std::string> fields;
  while (rest >> field) fields.push_back(field);
  // After the name: state(3) ppid(4) ... utime(14) stime(15).
  if (fields.size() < 13) return std::nullopt;
  p.parent = std::atoi(fields[1].c_str());
  const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
  p.cpu_s = (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / tick;
  return p;
}

double pss_mib(int pid) {
  std::ifstream in(fmt::format("/proc/{}/smaps_rollup", pid));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Pss:", 0) == 0) return std::atof(line.c_str() + 4) / 1024.0;
  return 0;
}

// Within one process: what its mappings hold, by kind, in MiB of PSS.
struct MappingSplit {
  double anonymous = 0;  // the JavaScript heap, malloc, decoded pictures, glyphs
  double shared = 0;     // shared memory: painted backing stores, buffers to the window
  double files = 0;      // libraries, fonts and other mapped files
  double graphics = 0;   // the GPU driver's mappings
};

MappingSplit split_of(int pid) {
  MappingSplit m;
  std::ifstream in(fmt::format("/proc/{}/smaps", pid));
  std::string line;
  double* kind = &m.anonymous;
  while (std::getline(in, line)) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
        line.find('-') < line.find(' ')) {
      // "start-end perms offset dev inode   path"
      std::istringstream head(line);
      std::string range, perms, offset, dev, inode, path;
      head >> range >> perms >> offset >> dev >> inode;
      std::getline(head, path);
      path.erase(0, path.find_first_not_of(' '));
      if (path.rfind("/memfd:", 0) == 0 || path.rfind("/dev/shm", 0) == 0 ||
          path.rfind("/SYSV", 0) == 0)
        kind = &m.shared;
      else if (path.rfind("/dev/dri", 0) == 0)
        kind = &m.graphics;
      else if (!path.empty() && path[0] == '/')
        kind = &m.files;
      else
        kind = &m.anonymous;
    } else if (line.rfind("Pss:", 0) == 0) {
      *kind += std::atof(line.c_str() + 4) / 1024.0;
    }
  }
  return m;
}

// `root` and everything it started, however deep (the web processes may sit
// under a sandbox launcher).
std::vector<ProcessFacts> tree_of(int root) {
  std::map<int, ProcessFacts> all;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    if (auto p = read_process(std::atoi(name.c_str()))) all[p->pid] = *p;
  }
  std::vector<ProcessFacts> tree;
  if (!all.count(root)) return tree;
  tree.push_back(all[root]);
  for (std::size_t i = 0; i < tree.size(); ++i)
    for (const auto& [pid, p] : all)
      if (p.parent == tree[i].pid) tree.push_back(p);
  return tree;
}

bool is_web(const ProcessFacts& p) {
  return p.name.rfind("WebKitWebProces", 0) == 0;
}
bool is_network(const ProcessFacts& p) {
  return p.name.rfind("WebKitNetwork", 0) == 0;
}

double web_cpu(int root) {
  double s = 0;
  for (const auto& p : tree_of(root))
    if (is_web(p)) s += p.cpu_s;
  return s;
}

struct Memory {
  double program = 0, web = 0, network = 0, other = 0;
  MappingSplit web_split;
  double total() const { return program + web + network + other; }
};

Memory memory_of(int root) {
  Memory m;
  for (const auto& p : tree_of(root)) {
    const double pss = pss_mib(p.pid);
    if (p.pid == root)
      m.program += pss;
    else if (is_web(p)) {
      m.web += pss;
      const MappingSplit part = split_of(p.pid);
      m.web_split.anonymous += part.anonymous;
      m.web_split.shared += part.shared;
      m.web_split.files += part.files;
      m.web_split.graphics += part.graphics;
    } else if (is_network(p))
      m.network += pss;
    else
      m.other += pss;
  }
  return m;
}

// ---- what the window shows ----

// Pixels off the background colour (#05060b) by more than a faint gradient.
int content_pixels(const Picture& p) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < p.bgra.size(); i += 4) {
    const int b = p.bgra[i], g = p.bgra[i + 1], r = p.bgra[i + 2];
    if (std::max({std::abs(r - 5), std::abs(g - 6), std::abs(b - 11)}) > 24) ++n;
  }
  return n;
}

// The title bar's text: light pixels in the top 60 rows, where the boot
// screen shows only the dark background.
int title_bar_pixels(const Picture& p) {
  int n = 0;
  const std::uint32_t rows = std::min<std::uint32_t>(p.height, 60);
  for (std::uint32_t y = 4; y < rows; ++y)
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const std::uint8_t* px = &p.bgra[(std::size_t{y} * p.width + x) * 4];
      if (px[0] > 170 && px[1] > 170 && px[2] > 170) ++n;
    }
  return n;
}

void save_picture(const Picture& p, const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << rgba_png(p.width, p.height, [&](auto x, auto y) {
    const std::uint8_t* px = &p.bgra[(std::size_t{y} * p.width + x) * 4];
    return std::uint32_t{px[2]} << 24 | std::uint32_t{px[1]} << 16 | std::uint32_t{px[0]} << 8 |
           0xff;
  });
}

// ---- one start ----

struct Start {
  double first_content = -1;  // seconds after the spawn; -1: never
  double home = -1;           // Quarn only
  double web_cpu = -1;        // the web processes' CPU seconds at first content
  double idle_cpu = -1;       // their share of one core 15-20 s after the start, in %
  Memory memory;
};

constexpr auto kFrame = std::chrono::milliseconds(100);
constexpr auto kGiveUp = std::chrono::seconds(60);

struct Program {
  std::string name;
  std::vector<std::string> argv;
  bool has_home = false;
};

std::vector<std::string> extra_env;

Start measure(const Program& program, const fs::path& shader_cache, const fs::path& pictures,
              const std::string& label) {
  DesktopSession desktop;
  auto env = joined(desktop.env(), extra_env);
  env.push_back("MESA_SHADER_CACHE_DIR=" + shader_cache.string());
  for (const auto& e : env)
    if (e.rfind("DISPLAY=", 0) == 0) ::setenv("DISPLAY", e.c_str() + 8, 1);

  Start s;
  const auto spawned = Clock::now();
  ChildProcess child(program.argv, env, desktop.dir() / "program.log");
  auto since = [&] { return std::chrono::duration<double>(Clock::now() - spawned).count(); };
  for (auto next = spawned; Clock::now() - spawned < kGiveUp; next += kFrame) {
    std::this_thread::sleep_until(next);
    if (child.wait_for(std::chrono::milliseconds(0))) break;
    const Grab grab =
        grab_game_window(static_cast<std::uint32_t>(child.pid()), std::chrono::milliseconds(0));
    if (grab.outcome != GrabOutcome::Taken) continue;
    const double at = since();
    if (std::getenv("WINDOW_BENCH_FRAMES"))
      fmt::print(stderr, "{:.2f} s: {} content, {} title bar\n", at, content_pixels(grab.picture),
                 title_bar_pixels(grab.picture));
    if (s.first_content < 0 && content_pixels(grab.picture) >= 100) {
      s.first_content = at;
      s.web_cpu = web_cpu(child.pid());
      if (!pictures.empty()) save_picture(grab.picture, pictures / (label + "-first.png"));
    }
    if (program.has_home && s.first_content >= 0 && s.home < 0 &&
        title_bar_pixels(grab.picture) >= 40) {
      s.home = at;
      if (!pictures.empty()) save_picture(grab.picture, pictures / (label + "-home.png"));
    }
    if (s.first_content >= 0 && (!program.has_home || s.home >= 0)) break;
  }
  // Idle memory: the mean of six readings 15 to 20 s after the start.
  int readings = 0;
  double cpu_at_15 = 0;
  for (int second = 15; second <= 20; ++second) {
    std::this_thread::sleep_until(spawned + std::chrono::seconds(second));
    if (child.wait_for(std::chrono::milliseconds(0))) break;
    if (second == 15) cpu_at_15 = web_cpu(child.pid());
    if (second == 20) s.idle_cpu = (web_cpu(child.pid()) - cpu_at_15) / 5 * 100;
    const Memory m = memory_of(child.pid());
    s.memory.program += m.program;
    s.memory.web += m.web;
    s.memory.network += m.network;
    s.memory.other += m.other;
    s.memory.web_split.anonymous += m.web_split.anonymous;
    s.memory.web_split.shared += m.web_split.shared;
    s.memory.web_split.files += m.web_split.files;
    s.memory.web_split.graphics += m.web_split.graphics;
    ++readings;
  }
  if (readings) {
    s.memory.program /= readings;
    s.memory.web /= readings;
    s.memory.network /= readings;
    s.memory.other /= readings;
    s.memory.web_split.anonymous /= readings;
    s.memory.web_split.shared /= readings;
    s.memory.web_split.files /= readings;
    s.memory.web_split.graphics /= readings;
  }
  child.terminate();
  return s;
}

// ---- figures ----

double median(std::vector<double> v) {
  std::erase_if(v, [](double x) { return x < 0; });
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

template <class F>
std::vector<double> each(const std::vector<Start>& starts, F field) {
  std::vector<double> v;
  for (const auto& s : starts) v.push_back(field(s));
  return v;
}

std::string spread(const std::vector<double>& v) {
  const double m = median(v);
  if (m < 0) return "never";
  auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return fmt::format("{:.2f} s ({:.2f}-{:.2f})", m, *lo, *hi);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  fs::path pictures;
  std::string only, only_cache;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--pictures") == 0) pictures = argv[i + 1];
    if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
    if (std::strcmp(argv[i], "--cache") == 0) only_cache = argv[i + 1];
    if (std::strcmp(argv[i], "--env") == 0) extra_env.push_back(argv[i + 1]);
  }
  TempDir caches;
  GameMirror mirror;
  const fs::path endpoints = caches / "endpoints.json";
  std::ofstream(endpoints) << mirror.endpoints_json();
  std::vector<Program> programs;
  if (only != "quarn") programs.push_back({"bare page", {BARE_PAGE_PATH}, false});
  if (only != "bare")
    programs.push_back({"Quarn", {QUARN_PATH, "--endpoints", endpoints.string()}, true});
  std::map<std::string, std::map<std::string, std::vector<Start>>> results;
  for (const std::string cache : {"cold", "warm"}) {
    if (!only_cache.empty() && cache != only_cache) continue;
    for (const auto& program : programs) {
      if (cache != "warm") continue;
      // One unmeasured start fills the warm cache.
      const fs::path dir = caches / (program.name + "-warm");
      (void)measure(program, dir, {}, "prime");
    }
    for (int run = 0; run < runs; ++run)
      for (const auto& program : programs) {
        static int fresh = 0;
        const fs::path dir = cache == "cold" ? caches / fmt::format("cold-{}", fresh++)
                                             : caches / (program.name + "-warm");
        const std::string label =
            fmt::format("{}-{}-{}", program.has_home ? "quarn" : "bare", cache, run + 1);
        Start s = measure(program, dir, pictures, label);
        fmt::print(
            "{:<9} {} cache, start {}: first content {:.2f} s, Home {:.2f} s, web CPU {:.2f} s, "
            "idle web CPU {:.0f} %, PSS {:.0f} MiB (program {:.0f}, web {:.0f}, network {:.0f}, "
            "other {:.0f})\n",
            program.name, cache, run + 1, s.first_content, s.home, s.web_cpu, s.idle_cpu,
            s.memory.total(), s.memory.program, s.memory.web, s.memory.network, s.memory.other);
        std::fflush(stdout);
        results[cache][program.name].push_back(s);
      }
  }

  bool met = true;
  fmt::print("\n| | Quarn | bare page | ratio | goal |\n|---|---|---|---|---|\n");
  for (const std::string cache : {"cold", "warm"}) {
    const auto& q = results[cache]["Quarn"];
    const auto& b = results[cache]["bare page"];
    const auto first = [](const Start& s) { return s.first_content; };
    const double qm = median(each(q, first)), bm = median(each(b, first));
    const double goal = std::max(1.5, 1.8 * bm);
    const bool ok = qm >= 0 && bm >= 0 && qm <= goal;
    met = met && ok;
    fmt::print("| first content, shader cache {} | {} | {} | {:.1f}x | {:.2f} s {} |\n", cache,
               spread(each(q, first)), spread(each(b, first)), bm > 0 ? qm / bm : 0, goal,
               ok ? "met" : "MISSED");
    const auto home = [](const Start& s) { return s.home; };
    const double hm = median(each(q, home));
    const bool home_ok = cache != "warm" || (hm >= 0 && hm <= 2.5);
    met = met && home_ok;
    fmt::print("| Home page, shader cache {} | {} | | | {} |\n", cache, spread(each(q, home)),
               cache == "warm" ? (home_ok ? "2.50 s met" : "2.50 s MISSED") : "");
    const auto cpu = [](const Start& s) { return s.web_cpu; };
    fmt::print("| web process CPU to first content, {} | {:.2f} s | {:.2f} s | | |\n", cache,
               median(each(q, cpu)), median(each(b, cpu)));
    const auto idle = [](const Start& s) { return s.idle_cpu; };
    fmt::print("| web process CPU 15-20 s after the start, {} | {:.1f} % | {:.1f} % | | |\n", cache,
               median(each(q, idle)), median(each(b, idle)));
  }
  std::vector<Start> all_q, all_b;
  for (const std::string cache : {"cold", "warm"}) {
    for (const auto& s : results[cache]["Quarn"]) all_q.push_back(s);
    for (const auto& s : results[cache]["bare page"]) all_b.push_back(s);
  }
  auto mem = [](const std::vector<Start>& v, double Memory::*part) {
    return median(each(v, [&](const Start& s) { return s.memory.*part; }));
  };
  const double qt = median(each(all_q, [](const Start& s) { return s.memory.total(); }));
  const double bt = median(each(all_b, [](const Start& s) { return s.memory.total(); }));
  const bool mem_ok = qt <= bt + 100;
  met = met && mem_ok;
  fmt::print(
      "| tree PSS 15-20 s after the start | {:.0f} MiB | {:.0f} MiB | {:+.0f} MiB | +100 MiB {} "
      "|\n",
      qt, bt, qt - bt, mem_ok ? "met" : "MISSED");
  for (auto [name, part] : {std::pair{"program", &Memory::program},
                            {"web process", &Memory::web},
                            {"network process", &Memory::network},
                            {"other", &Memory::other}})
    fmt::print("| - {} | {:.0f} MiB | {:.0f} MiB | | |\n", name, mem(all_q, part),
               mem(all_b, part));
  auto web_part = [](const std::vector<Start>& v, double MappingSplit::*part) {
    return median(each(v, [&](const Start& s) { return s.memory.web_split.*part; }));
  };
  for (auto [name, part] :
       {std::pair{"anonymous: JS heap, malloc, decoded pictures", &MappingSplit::anonymous},
        {"shared memory: painted backing stores", &MappingSplit::shared},
        {"mapped files: libraries, fonts", &MappingSplit::files},
        {"GPU driver mappings", &MappingSplit::graphics}})
    fmt::print("| - web process, {} | {:.0f} MiB | {:.0f} MiB | | |\n", name, web_part(all_q, part),
               web_part(all_b, part));
  return met ? 0 : 2;
}
