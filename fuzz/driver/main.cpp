// The fuzz driver every target links with. Two ways to run:
//
//   fuzz_X [options] CORPUS_DIR_OR_FILE...
//     replays every input given (a folder's files in name order), then, with
//     -seconds=S or -runs=N, mutates the corpus, keeping inputs that reach new
//     coverage (written to -save_dir=DIR when given). Fails on the first
//     broken property, sanitizer report, input over -rss_limit_mb (live heap,
//     default 512) or over -timeout seconds (default 2), writing the input to
//     -artifact_prefix (default ./) as crash-…, oom-… or timeout-….
//   afl-fuzz … -- fuzz_X @@
//     under afl-fuzz (__AFL_SHM_ID set) it writes coverage into afl's map and
//     serves afl's fork server, running many inputs per process.
//
// Options: -dict=FILE -max_len=N -seed=N as well.

#include <fcntl.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "coverage.hpp"
#include "mutate.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size);

extern "C" {
void __sanitizer_set_death_callback(void (*callback)());
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                  std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
void __sanitizer_print_stack_trace();
}

// afl-fuzz looks for these in the binary to know it may use its shared map
// and run many inputs in one process.
__attribute__((used)) static const char afl_shm_signature[] = "__AFL_SHM_ID";
__attribute__((used)) static const char afl_persistent_signature[] = "##SIG_AFL_PERSISTENT##";

namespace quarn::fuzz {
namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  long runs = 0;
  double seconds = 0;
  std::size_t max_len = 0;  // 0: from the corpus
  double timeout = 2;
  std::size_t rss_limit_mb = 512;
  std::string dict;
  std::string artifact_prefix = "./";
  std::string save_dir;
  std::uint64_t seed = 0;
  std::vector<std::string> inputs;
};

// What is being run, for the artifact a failure leaves.
const std::uint8_t* current_data = nullptr;
std::size_t current_size = 0;
std::atomic<bool> running{false};
std::atomic<std::int64_t> started_ns{0};
std::atomic<bool> dying{false};
Options options;
bool under_afl = false;  // afl-fuzz keeps the inputs that fail itself

std::atomic<std::size_t> live_bytes{0};
std::size_t heap_limit = 0;
bool in_hook = false;

std::uint64_t fnv(const std::uint8_t* d, std::size_t n) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ d[i]) * 1099511628211ull;
  return h;
}

// Async-signal-safe enough: only open/write/close.
void write_artifact(const char* kind) {
  if (under_afl || dying.exchange(true) || !current_data) return;
  char path[4096];
  std::snprintf(path, sizeof path, "%s%s-%016llx", options.artifact_prefix.c_str(), kind,
                static_cast<unsigned long long>(fnv(current_data, current_size)));
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    std::size_t done = 0;
    while (done < current_size) {
      ssize_t w = ::write(fd, current_data + done, current_size - done);
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
    ::close(fd);
  }
  char line[4200];
  int n = std::snprintf(line, sizeof line, "fuzz: input (%zu bytes) written to %s\n", current_size,
                        path);
  if (n > 0) (void)!::write(2, line, static_cast<std::size_t>(n));
}

void on_death() {
  write_artifact("crash");
}

void on_signal(int sig) {
  write_artifact("crash");
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void on_malloc(const volatile void* p, std::size_t) {
  if (in_hook) return;
  std::size_t size = __sanitizer_get_allocated_size(p);
  std::size_t now = live_bytes.fetch_add(size) + size;
  if (heap_limit && now > heap_limit && running.load()) {
    in_hook = true;
    std::fprintf(stderr, "fuzz: out of memory: the input holds more than %zu MiB of heap\n",
                 options.rss_limit_mb);
    __sanitizer_print_stack_trace();
    running = false;
    write_artifact("oom");
    std::_Exit(71);
  }
}

void on_free(const volatile void* p) {
  if (in_hook || !p) return;
  live_bytes.fetch_sub(__sanitizer_get_allocated_size(p));
}

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

void watch_time() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!running.load()) continue;
    double elapsed = static_cast<double>(now_ns() - started_ns.load()) / 1e9;
    if (elapsed > options.timeout) {
      std::fprintf(stderr, "fuzz: timeout: one input ran for more than %g s\n", options.timeout);
      write_artifact("timeout");
      std::_Exit(70);
    }
  }
}

void run_input(const std::uint8_t* data, std::size_t size) {
  reset_coverage();
  current_data = data;
  current_size = size;
  started_ns = now_ns();
  running = true;
  fuzz_one(data, size);
  running = false;
}

bool parse_option(const std::string& a) {
  auto value = [&](const char* name) -> const char* {
    std::size_t n = std::strlen(name);
    return a.compare(0, n, name) == 0 ? a.c_str() + n : nullptr;
  };
  if (auto v = value("-runs="))
    options.runs = std::atol(v);
  else if (auto v = value("-seconds="))
    options.seconds = std::atof(v);
  else if (auto v = value("-max_total_time="))
    options.seconds = std::atof(v);
  else if (auto v = value("-max_len="))
    options.max_len = std::strtoull(v, nullptr, 10);
  else if (auto v = value("-timeout="))
    options.timeout = std::atof(v);
  else if (auto v = value("-rss_limit_mb="))
    options.rss_limit_mb = std::strtoull(v, nullptr, 10);
  else if (auto v = value("-dict="))
    options.dict = v;
  else if (auto v = value("-artifact_prefix="))
    options.artifact_prefix = v;
  else if (auto v = value("-save_dir="))
    options.save_dir = v;
  else if (auto v = value("-seed="))
    options.seed = std::strtoull(v, nullptr, 10);
  else
    return false;
  return true;
}

bool read_file(const std::string& path, Bytes& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The files given, a folder standing for its regular files in name order.
std::vector<std::string> input_files(const std::vector<std::string>& given) {
  std::vector<std::string> files;
  for (const auto& g : given) {
    std::error_code ec;
    if (std::filesystem::is_directory(g, ec)) {
      std::vector<std::string> in_dir;
      for (const auto& e : std::filesystem::directory_iterator(g, ec))
        if (e.is_regular_file()) in_dir.push_back(e.path().string());
      std::sort(in_dir.begin(), in_dir.end());
      files.insert(files.end(), in_dir.begin(), in_dir.end());
    } else {
      files.push_back(g);
    }
  }
  return files;
}

// Under afl-fuzz: afl's map, and its fork server on fds 198 (requests) and
// 199 (answers). The server forks a child that runs inputs one after another,
// stopping itself between them; afl resumes it for the next, or a fresh child
// is forked when afl killed the last one (a hang) or it ran its share.
int serve_afl(const char* shm_id, const std::string& input_path) {
  int id = std::atoi(shm_id);
  void* shm = ::shmat(id, nullptr, 0);
  if (shm == reinterpret_cast<void*>(-1)) {
    std::perror("fuzz: shmat");
    return 2;
  }
  // afl makes its map as large as 8 MiB unless told the target's size: a
  // small map is what keeps afl's per-run scan (and our clearing) cheap.
  struct shmid_ds ds {};
  std::size_t size = kLocalMapSize;
  if (::shmctl(id, IPC_STAT, &ds) == 0 && ds.shm_segsz < size) {
    size = 256;
    while (size * 2 <= ds.shm_segsz) size *= 2;
  }
  use_map(static_cast<std::uint8_t*>(shm), size);

  constexpr std::uint32_t kOptionsEnabled = 0x80000001, kOptionMapSize = 0x40000000;
  std::uint32_t hello =
      kOptionsEnabled | kOptionMapSize | ((static_cast<std::uint32_t>(size) - 1) << 1);
  bool served = ::write(199, &hello, 4) == 4;
  if (served) {
    pid_t child = -1;
    bool child_stopped = false;
    for (;;) {
      std::uint32_t was_killed = 0;
      if (::read(198, &was_killed, 4) != 4) std::_Exit(0);
      int status = 0;
      if (child_stopped && was_killed) {
        child_stopped = false;
        if (::waitpid(child, &status, 0) < 0) std::_Exit(1);
      }
      if (!child_stopped) {
        child = ::fork();
        if (child < 0) std::_Exit(1);
        if (child == 0) {
          ::close(198);
          ::close(199);
          break;
        }
      } else {
        ::kill(child, SIGCONT);
        child_stopped = false;
      }
      if (::write(199, &child, 4) != 4) std::_Exit(1);
      if (::waitpid(child, &status, WUNTRACED) < 0) std::_Exit(1);
      if (WIFSTOPPED(status)) child_stopped = true;
      if (::write(199, &status, 4) != 4) std::_Exit(1);
    }
  }
  // The child (or a lone run without a fork server): inputs until the share is run.
  constexpr int kShare = 10000;
  Bytes data;
  for (int i = 0; i < (served ? kShare : 1); ++i) {
    if (i > 0) ::raise(SIGSTOP);
    data.clear();
    if (input_path.empty()) {
      ::lseek(0, 0, SEEK_SET);
      std::uint8_t buf[65536];
      ssize_t n;
      while ((n = ::read(0, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
    } else if (!read_file(input_path, data)) {
      std::fprintf(stderr, "fuzz: cannot read %s\n", input_path.c_str());
      return 2;
    }
    run_input(data.data(), data.size());
  }
  return 0;
}

struct Coverage {
  std::vector<std::uint8_t> seen = std::vector<std::uint8_t>(kLocalMapSize, 0);
  std::size_t features = 0;
  std::size_t edges = 0;

  static std::uint8_t bucket(std::uint8_t count) {
    if (count <= 3) return static_cast<std::uint8_t>(1u << (count - 1));
    if (count <= 7) return 8;
    if (count <= 15) return 16;
    if (count <= 31) return 32;
    if (count <= 127) return 64;
    return 128;
  }
  // Adds what the last input reached; true when any of it is new.
  bool merge() {
    const std::uint8_t* m = map();
    bool fresh = false;
    for (std::size_t i = 0; i < kLocalMapSize; ++i) {
      if (!m[i]) continue;
      std::uint8_t b = bucket(m[i]);
      if (seen[i] & b) continue;
      if (!seen[i]) ++edges;
      seen[i] |= b;
      ++features;
      fresh = true;
    }
    return fresh;
  }
};

void save(const Bytes& b) {
  if (options.save_dir.empty()) return;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx",
                static_cast<unsigned long long>(fnv(b.data(), b.size())));
  std::ofstream(options.save_dir + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

int run_locally() {
  std::vector<Bytes> corpus;
  Coverage cov;
  std::size_t replayed = 0;
  for (const auto& f : input_files(options.inputs)) {
    Bytes b;
    if (!read_file(f, b)) {
      std::fprintf(stderr, "fuzz: cannot read %s\n", f.c_str());
      return 2;
    }
    run_input(b.data(), b.size());
    ++replayed;
    if (cov.merge()) corpus.push_back(std::move(b));
  }
  std::fprintf(stderr, "fuzz: replayed %zu inputs: %zu edges, %zu features\n", replayed, cov.edges,
               cov.features);
  if (!options.runs && options.seconds <= 0) return 0;

  std::uint64_t seed = options.seed ? options.seed
                                    : static_cast<std::uint64_t>(now_ns()) ^
                                          (static_cast<std::uint64_t>(::getpid()) << 32);
  Mutator mutator(seed);
  if (!options.dict.empty() && !mutator.load_dictionary(options.dict)) {
    std::fprintf(stderr, "fuzz: cannot read dictionary %s\n", options.dict.c_str());
    return 2;
  }
  std::size_t max_len = options.max_len;
  if (!max_len) {
    for (const auto& b : corpus) max_len = std::max(max_len, b.size());
    max_len = std::max<std::size_t>(4096, max_len * 2);
  }
  if (corpus.empty()) corpus.push_back({});
  auto begin = Clock::now();
  auto last_report = begin;
  long runs = 0;
  for (;;) {
    double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    if (options.runs && runs >= options.runs) break;
    if (options.seconds > 0 && elapsed >= options.seconds) break;
    const Bytes& base = corpus[mutator.below(corpus.size())];
    const Bytes& other = corpus[mutator.below(corpus.size())];
    Bytes b = mutator.mutate(base, other, max_len);
    run_input(b.data(), b.size());
    ++runs;
    if (cov.merge()) {
      save(b);
      corpus.push_back(std::move(b));
    }
    if (Clock::now() - last_report > std::chrono::seconds(30)) {
      last_report = Clock::now();
      std::fprintf(stderr, "fuzz: %ld runs, %.0f/s, %zu edges, %zu features, corpus %zu\n", runs,
                   runs / std::max(elapsed, 1e-9), cov.edges, cov.features, corpus.size());
    }
  }
  double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
  std::fprintf(stderr,
               "fuzz: done: seed %llu, %ld runs in %.1f s (%.0f/s), %zu edges, %zu features, "
               "corpus %zu\n",
               static_cast<unsigned long long>(seed), runs, elapsed, runs / std::max(elapsed, 1e-9),
               cov.edges, cov.features, corpus.size());
  return 0;
}

}  // namespace
}  // namespace quarn::fuzz

int main(int argc, char** argv) {
  using namespace quarn::fuzz;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.size() > 1 && a[0] == '-' && parse_option(a)) continue;
    if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "fuzz: unknown option %s\n", a.c_str());
      return 2;
    }
    options.inputs.push_back(a);
  }
  heap_limit = options.rss_limit_mb << 20;
  __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
  __sanitizer_set_death_callback(on_death);
  ::signal(SIGABRT, on_signal);
  ::signal(SIGSEGV, on_signal);
  ::signal(SIGFPE, on_signal);
  ::signal(SIGILL, on_signal);

  if (const char* shm = std::getenv("__AFL_SHM_ID")) {
    under_afl = true;
    return serve_afl(shm, options.inputs.empty() ? std::string() : options.inputs.front());
  }
  std::thread(watch_time).detach();
  return run_locally();
}
