// Warm check benchmark: the check before every launch, timed through
// quarn-invoke as the window would run it. A 1.20.1-sized version (about
// 3,500 files: libraries with their natives, ~3,400 asset objects, the client
// jar, the asset index, the version document, a Java runtime) is served over
// loopback by download_bench_server and installed once; then each run times
// quarn-invoke from process start to the end of the install task
// (install_instance_cmd, verify off, --wait-tasks) against a baseline of
// quarn-invoke answering get_settings plus `find <tree> -printf '%s\n'` over
// the installed tree, which is the least a check that looks at every file
// can cost.
//
//   warm_check_bench [--runs 15] [--invoke PATH]... [--keep]
//
// Each --invoke names a build of quarn-invoke to time (this tree's by
// default); several are timed in turn within every round.

#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_server.hpp"
#include "platform/fs.hpp"
#include "util/hash.hpp"
#include "util/json.hpp"

// Serves a generated game version to quarn-invoke, has it create and install one instance, then
// repeats the same install command on the finished tree and compares its time with a baseline.
// Mirror writes the served files and the documents that name them by hash; run_timed starts a
// process, hands it one line of JSON and stops the clock at a marker in its output. main ties them
// together: the server's port goes into the mirror's URLs, and the id read from the create reply
// goes into each install line. A failed round sets rc, which stops the rounds and suppresses the
// results.
extern char** environ;

namespace {

using namespace quarn;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using json::Value;

// Takes eight bytes per draw and cuts the last copy to fit: 900 bytes need 113 draws, of which the
// last gives 4 bytes.
std::string random_bytes(std::mt19937_64& rng, std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; i += 8) {
    std::uint64_t v = rng();
    std::memcpy(&s[i], &v, std::min<std::size_t>(8, n - i));
  }
  return s;
}

// The served tree under `root`: documents shaped like the vendor's for 1.20.1
// (file counts as the real ones, contents random).
class Mirror {
 public:
  // The base has no trailing slash, since the paths joined to it start with one.
  Mirror(fs::path root, std::string base) : root_(std::move(root)), base_(std::move(base)) {}

  // Works from the leaves up, because each document holds the SHA-1 and size of what it names:
  // game files first, then the asset index, the version document, and the manifest that lists it.
  void build() {
    Value libraries = Value::array();
    for (int i = 0; i < 40; ++i) {
      // Libraries 0, 8, 16, 24 and 32 are the large ones; the others get 20,000 to 419,999 bytes.
      std::size_t size = i % 8 == 0 ? 1'500'000 : 20'000 + rng_() % 400'000;
      std::string rel = fmt::format("com/bench/lib{}/1.{}/lib{}-1.{}.jar", i, i, i, i);
      Value a = file("/libraries/" + rel, size);
      a["path"] = rel;
      libraries.push_back(
          {{"downloads", {{"artifact", a}}}, {"name", fmt::format("com.bench:lib{}:1.{}", i, i)}});
    }
    // LWJGL's natives come as libraries of their own, one per system.
    const char* systems[] = {"linux", "windows", "osx"};
    for (int i = 0; i < 8; ++i)
      for (const char* os : systems) {
        std::string rel =
            fmt::format("org/lwjgl/lwjgl-m{}/3.3.1/lwjgl-m{}-3.3.1-natives-{}.jar", i, i, os);
        // Only the Linux archives exist on the server. The other entries carry a dummy hash and a
        // URL where nothing is written, so an installer has to obey their rules and skip them.
        Value a =
            std::string(os) == "linux"
                ? file("/libraries/" + rel, 100'000 + rng_() % 300'000)
                : Value{{"sha1", std::string(40, '0')}, {"size", 1}, {"url", base_ + "/nowhere"}};
        a["path"] = rel;
        libraries.push_back({{"downloads", {{"artifact", a}}},
                             {"name", fmt::format("org.lwjgl:lwjgl-m{}:3.3.1:natives-{}", i, os)},
                             {"rules", {{{"action", "allow"}, {"os", {{"name", os}}}}}}});
      }

    Value objects = Value::object();
    for (int i = 0; i < 3400; ++i) {
      // Textures and lang files of a few KB, some sounds of a few hundred.
      std::size_t size = i % 10 == 0 ? 50'000 + rng_() % 250'000 : 500 + rng_() % 16'000;
      std::string bytes = random_bytes(rng_, size);
      std::string hash = sha1_hex(bytes);
      // The path comes from the content, as in the vendor's layout: a hash starting with ab12 is
      // stored under /assets/ab/. That is why the hash is taken here and not through file().
      put("/assets/" + hash.substr(0, 2) + "/" + hash, bytes);
      objects[fmt::format("minecraft/sounds/bench/{}.ogg", i)] = {{"hash", hash}, {"size", size}};
    }
    // Serialised once and kept, so the hash and size in the version document describe exactly the
    // bytes served.
    std::string index = Value{{"objects", objects}}.dump();
    put("/v1/packages/index/5.json", index);

    Value version = {
        {"arguments",
         {{"game", {"--username", "${auth_player_name}", "--version", "${version_name}"}},
          {"jvm", {"-Djava.library.path=${natives_directory}", "-cp", "${classpath}"}}}},
        {"assetIndex",
         {{"id", "5"},
          {"sha1", sha1_hex(index)},
          {"size", index.size()},
          {"totalSize", 0},
          {"url", base_ + "/v1/packages/index/5.json"}}},
        {"assets", "5"},
        {"downloads", {{"client", file("/v1/objects/client.jar", 22'000'000)}}},
        {"id", "1.20.1"},
        {"javaVersion", {{"component", "java-runtime-gamma"}, {"majorVersion", 17}}},
        {"libraries", libraries},
        {"logging",
         {{"client",
           {{"argument", "-Dlog4j.configurationFile=${path}"},
            {"file",
             [&] {
               // This entry needs an id besides the three fields file() returns, hence the lambda
               // inside the initialiser.
               Value f = file("/v1/objects/client-1.12.xml", 900);
               f["id"] = "client-1.12.xml";
               return f;
             }()},
            {"type", "log4j2-xml"}}}}},
        {"mainClass", "net.minecraft.client.main.Main"},
        {"type", "release"},
    };
    std::string doc = version.dump();
    put("/v1/packages/version/1.20.1.json", doc);

    // The real list names about 750 versions; only one is served.
    Value versions = Value::array();
    versions.push_back({{"id", "1.20.1"},
                        {"releaseTime", "2023-06-12T13:25:51+00:00"},
                        {"sha1", sha1_hex(doc)},
                        {"type", "release"},
                        {"url", base_ + "/v1/packages/version/1.20.1.json"}});
    // The padding gives the manifest a realistic length to parse: 250 releases (i divisible by 3)
    // and 500 snapshots.
    for (int i = 0; i < 750; ++i)
      versions.push_back({{"id", fmt::format("old-{}", i)},
                          {"releaseTime", "2013-01-01T00:00:00+00:00"},
                          {"sha1", sha1_hex(std::to_string(i))},
                          {"type", i % 3 ? "snapshot" : "release"},
                          {"url", fmt::format("{}/v1/packages/version/old-{}.json", base_, i)}});
    put("/mc/game/version_manifest_v2.json",
        Value{{"latest", {{"release", "1.20.1"}, {"snapshot", "1.20.1"}}}, {"versions", versions}}
            .dump());

    build_runtime();
  }

  // Totals of everything put() writes, so the JSON documents and the runtime count along with the
  // game files.
  std::size_t files = 0;
  std::uint64_t bytes = 0;

 private:
  // The leading slash has to go: joining root_ with an absolute path would discard root_ and write
  // outside the served tree.
  void put(const std::string& path, const std::string& body) {
    (void)write_atomic(root_ / path.substr(1), body, Durability::Cache);
    ++files;
    bytes += body.size();
  }

  // Writes a random file and returns the sha1, size and url that the documents embed; callers add
  // keys such as path to the result.
  Value file(const std::string& path, std::size_t size) {
    std::string body = random_bytes(rng_, size);
    put(path, body);
    return {{"sha1", sha1_hex(body)}, {"size", size}, {"url", base_ + path}};
  }

  // Java 17 for Linux: a bin/java that only answers -version, and a few
  // dozen other files.
  void build_runtime() {
    // Hides the counter member of the same name: in this function it is the manifest's file table,
    // while put() still counts into the member.
    Value files = Value::object();
    // Serves one runtime file and enters it in the table under its relative name. Directories get
    // entries of their own, without a download.
    auto raw = [&](const std::string& name, const std::string& body, bool exe) {
      put("/runtime/" + name, body);
      Value r = {
          {"sha1", sha1_hex(body)}, {"size", body.size()}, {"url", base_ + "/runtime/" + name}};
      files[name] = {{"downloads", {{"raw", r}}}, {"executable", exe}, {"type", "file"}};
    };
    files["bin"] = {{"type", "directory"}};
    // The stub ignores its arguments, writes its version line to standard error and exits with 0.
    raw("bin/java", "#!/bin/sh\necho 'java.version = 17.0.8' >&2\nexit 0\n", true);
    files["lib"] = {{"type", "directory"}};
    for (int i = 0; i < 40; ++i)
      raw(fmt::format("lib/part{}.so", i), random_bytes(rng_, 5'000 + rng_() % 60'000), false);
    raw("release", "JAVA_VERSION=\"17.0.8\"\n", false);
    std::string manifest = Value{{"files", files}}.dump();
    put("/v1/packages/runtime/manifest.json", manifest);
    Value entry = Value::array();
    entry.push_back({{"availability", {{"group", 1}, {"progress", 100}}},
                     {"manifest",
                      {{"sha1", sha1_hex(manifest)},
                       {"size", manifest.size()},
                       {"url", base_ + "/v1/packages/runtime/manifest.json"}}},
                     {"version", {{"name", "17.0.8"}, {"released", "2023-07-18T00:00:00+00:00"}}}});
    // All platforms share one entry, so each leads to the same manifest; jre-legacy is present but
    // offers nothing.
    Value platform = {{"java-runtime-gamma", entry}, {"jre-legacy", Value::array()}};
    put("/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json",
        Value{{"gamecore", Value::object()},
              {"linux", platform},
              {"mac-os", platform},
              {"windows-x64", platform}}
            .dump());
  }

  fs::path root_;
  std::string base_;
  // The fixed seed repeats sizes and contents from one benchmark run to the next. Adding or moving
  // a draw changes all content generated after it.
  std::mt19937_64 rng_{1201};
};

// The defaults describe a failure: if the pipes or the spawn fail, the caller gets status -1 and a
// time of 0.
struct Run {
  double seconds = 0;  // to the awaited line
  double cpu = 0;      // user and system time of the whole process
  std::string output;
  // The raw wait status, so 0 means a normal exit with code 0; run_timed also sets -1 when the
  // marker never came.
  int status = -1;
};

// Runs `argv` with `input` on standard input and the environment plus `env`;
// the clock stops at the first output line that holds `until` (or at the
// exit when `until` is empty).
Run run_timed(const std::vector<std::string>& argv, const std::string& input,
              const std::vector<std::string>& env, const std::string& until) {
  int in[2], out[2];
  // Close-on-exec matters here: a child that inherited the write end of its own input would never
  // see end of file. The copies made by dup2 below lose the flag and stay open.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  // The additions go first because getenv returns the first match, so they win over inherited
  // variables of the same name.
  std::vector<std::string> env_s = env;
  for (char** e = environ; *e; ++e) env_s.push_back(*e);
  std::vector<char*> args, envp;
  auto argv_copy = argv;
  for (auto& a : argv_copy) args.push_back(a.data());
  args.push_back(nullptr);
  // Pointers are taken only after env_s has stopped growing, since a reallocation would move short
  // strings and leave the pointers dangling.
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  Run run;
  // Started just before the spawn, so process creation is part of the time and the preparation
  // above is not.
  auto start = Clock::now();
  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv[0] must be a path, as with /usr/bin/find below.
  int spawned = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return run;
  }
  (void)!::write(in[1], input.data(), input.size());
  ::close(in[1]);
  char buf[65536];
  bool seen = false;
  // Reads on to end of file even after the marker, so the child can finish its output and exit
  // normally. End of file arrives only because the parent has closed its own copy of out[1].
  for (;;) {
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // The marker may straddle two reads.
    std::size_t from = run.output.size() < until.size() ? 0 : run.output.size() - until.size();
    run.output.append(buf, static_cast<std::size_t>(n));
    if (!seen && !until.empty() && run.output.find(until, from) != std::string::npos) {
      run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
      seen = true;
    }
  }
  ::close(out[0]);
  rusage usage{};
  ::wait4(pid, &run.status, 0, &usage);
  // Covers the child's whole life, including what it does after the marker: 150,000 µs of user and
  // 50,000 µs of system time give 0.2 s.
  run.cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
            (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (until.empty()) run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // A process that exits with 0 without printing the marker still counts as failed, so callers
  // need only test status.
  if (!until.empty() && !seen) run.status = -1;
  return run;
}

// Needs at least one value. Fifteen values give v[7] of the sorted copy; four give the mean of
// v[1] and v[2].
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string install_line(const std::string& id) {
  return Value{
             {"id", 1}, {"cmd", "install_instance_cmd"}, {"args", {{"id", id}, {"verify", false}}}}
             .dump() +
         "\n";
}

}  // namespace

int main(int argc, char** argv) {
  // Never below 1, because the medians and minima need a sample: --runs 0, or a word that is no
  // number, gives one round.
  int runs = 15;
  bool keep = false;
  // The first build installs and answers the baseline; each is timed in
  // every round, so that builds compared share the machine's mood.
  std::vector<std::string> builds;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--invoke" && i + 1 < argc)
      builds.push_back(argv[++i]);
    else if (a == "--keep")
      keep = true;
    else {
      std::fprintf(stderr, "usage: %s [--runs N] [--invoke PATH]... [--keep]\n", argv[0]);
      return 2;
    }
  }
  if (builds.empty()) builds.push_back(QUARN_INVOKE_PATH);
  // Finds the server program beside this one whatever the working directory or the spelling of
  // argv[0].
  fs::path self = fs::read_symlink("/proc/self/exe");
  // A writable array, because mkdtemp replaces the X's in place.
  char tmpl[] = "/tmp/quarn-warm-bench-XXXXXX";
  fs::path work = ::mkdtemp(tmpl);
  int rc = 0;
  {
    // The enclosing block ends the server's lifetime before the tree it serves is removed at the
    // bottom.
    bench::Server server;
    if (!bench::start_server(server, self.parent_path() / "download_bench_server", work / "srv")) {
      std::fprintf(stderr, "cannot start download_bench_server\n");
      return 1;
    }
    // The port is known only now, and the documents contain full URLs, so the tree is filled after
    // the server has started.
    const std::string base = fmt::format("http://127.0.0.1:{}", server.port);
    Mirror mirror(work / "srv", base);
    mirror.build();
    const fs::path endpoints = work / "endpoints.json";
    (void)write_atomic(endpoints,
                       Value{{"versionManifest", base},
                             {"launcherMeta", base},
                             {"libraries", base + "/libraries"},
                             {"resources", base + "/assets"}}
                           .dump(),
                       Durability::Cache);
    const fs::path xdg = work / "xdg";
    // find walks this directory, so it must be the one quarn-invoke installs into under
    // XDG_DATA_HOME.
    const fs::path data = xdg / "app.quarn.launcher";
    const std::vector<std::string> env{"XDG_DATA_HOME=" + xdg.string(),
                                       "HOME=" + (work / "home").string()};
    auto command = [&](const std::string& build) {
      return std::vector<std::string>{build,           "--endpoints", endpoints.string(),
                                      "--credentials", "memory",      "--wait-tasks"};
    };

    Value req = {{"name", "Bench"}, {"gameVersion", "1.20.1"}, {"loader", "vanilla"}};
    // The empty marker means run to exit, so that the whole reply is there to take the id from.
    Run created = run_timed(
        command(builds[0]),
        Value{{"id", 1}, {"cmd", "create_instance"}, {"args", {{"req", req}}}}.dump() + "\n", env,
        "");
    std::string id;
    // Looks for the first string id after "value":, which passes over the numeric id of the
    // request. If either is missing, id stays empty and the check below reports it.
    if (auto at = created.output.find("\"id\":\"", created.output.find("\"value\":"));
        at != std::string::npos) {
      // Skips the six characters of "id":" to reach the id itself, which runs to the next quote.
      at += 6;
      id = created.output.substr(at, created.output.find('"', at) - at);
    }
    if (id.empty()) {
      std::fprintf(stderr, "create_instance failed: %s\n", created.output.c_str());
      return 1;
    }

    const std::string done = "\"state\":\"done\"";
    Run cold = run_timed(command(builds[0]), install_line(id), env, done);
    if (cold.status != 0) {
      std::fprintf(stderr, "install failed: %s\n", cold.output.c_str());
      return 1;
    }
    std::printf("mirror: %zu files, %.1f MB; cold install through quarn-invoke %.2f s\n",
                mirror.files, mirror.bytes / 1e6, cold.seconds);
    // Nothing of the install is left to write back while the checks run.
    ::sync();

    // Printing %s makes find stat each entry. The backslash is doubled because find expands \n
    // itself.
    const std::vector<std::string> find{"/usr/bin/find", data.string(), "-printf", "%s\\n"};
    const std::string settings_line = R"({"id":1,"cmd":"get_settings","args":{}})"
                                      "\n";
    std::vector<double> base_line, base_cpu, settings_only, find_only;
    std::vector<std::vector<double>> warm(builds.size()), warm_cpu(builds.size());
    for (int k = 0; k < runs && rc == 0; ++k) {
      Run s = run_timed(command(builds[0]), settings_line, env, "{\"id\":1,\"ok\":true");
      Run f = run_timed(find, "", {}, "");
      if (s.status != 0 || f.status != 0) rc = 1;
      // Added per round, so the median below is of whole baselines and not a sum of two medians.
      base_line.push_back(s.seconds + f.seconds);
      base_cpu.push_back(s.cpu + f.cpu);
      settings_only.push_back(s.seconds);
      find_only.push_back(f.seconds);
      for (std::size_t b = 0; b < builds.size() && rc == 0; ++b) {
        Run w = run_timed(command(builds[b]), install_line(id), env, done);
        if (w.status != 0) {
          std::fprintf(stderr, "run %d of %s failed:\n%s\n", k, builds[b].c_str(),
                       w.output.c_str());
          rc = 1;
        }
        warm[b].push_back(w.seconds);
        warm_cpu[b].push_back(w.cpu);
      }
    }
    auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    // The best baseline is the smallest sum of a single round, while the parts printed beside it
    // are minima of their own. Rounds of 10 + 30 and 20 + 15 ms print a best of 35 with parts 10
    // and 15.
    const double bb = best(base_line), bm = median(base_line), bc = best(base_cpu);
    for (std::size_t b = 0; b < builds.size() && rc == 0; ++b) {
      // Each build is set against the same baseline: a best of 90 ms over one of 60 ms prints a
      // ratio of 1.50.
      const double wb = best(warm[b]), wm = median(warm[b]), wc = best(warm_cpu[b]);
      std::printf(
          "warm check through quarn-invoke (verify off): best %.0f ms, median %.0f ms; "
          "get_settings + find: best %.0f ms (%.0f + %.0f), median %.0f ms; ratio %.2f (median "
          "%.2f); CPU time best %.0f ms against %.0f ms; %d runs%s%s\n",
          wb * 1000, wm * 1000, bb * 1000, best(settings_only) * 1000, best(find_only) * 1000,
          bm * 1000, wb / bb, wm / bm, wc * 1000, bc * 1000, runs, builds.size() > 1 ? "; " : "",
          builds.size() > 1 ? builds[b].c_str() : "");
    }
  }
  if (keep)
    std::printf("kept %s\n", work.c_str());
  else
    fs::remove_all(work);
  return rc;
}
