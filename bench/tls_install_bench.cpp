// Install benchmark over TLS with real round trips: the version of
// bench/version_mirror.hpp served by Debian's nginx (TLS 1.3; HTTP/2 on one
// port, HTTP/1.1 only on another) across a link that delays both directions.
// bench/run_tls_install_bench.sh makes the link, the server and a throwaway
// certificate authority, then runs this program in the client's network
// namespace once per round-trip time:
//
//   tls_install_bench mirror DIR
//       writes the files and the documents for both ports under DIR/srv,
//       and DIR/files.tsv, DIR/endpoints-h2.json, DIR/endpoints-h1.json
//   tls_install_bench run DIR --ca CA --log ACCESS_LOG [--rounds 3] [--label TEXT]
//       each round: Quarn's cold install at 16 and at 64 files in flight
//       and `curl --parallel --parallel-max 16|64 --http2` on the same files,
//       in turns; then one cold install at 16 against the HTTP/1.1-only port.
//       For each run the server's log gives the connections, the full
//       handshakes and the protocol.
//
// Quarn trusts the test authority through its HTTP client's certificate
// file (the option the test builds use), curl through --cacert; the
// machine's trust store is never touched.

#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "install_run.hpp"
#include "platform/this_process.hpp"
#include "version_mirror.hpp"

extern char** environ;

namespace {

using namespace quarn;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using json::Value;

const std::string kH2 = "https://10.77.0.2:8443";
const std::string kH1 = "https://10.77.0.2:8444";

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

int make_mirror(const fs::path& dir) {
  auto start = Clock::now();
  bench::VersionMirror mirror(dir / "srv");
  mirror.make_files();
  (void)write_atomic(dir / "endpoints-h2.json", mirror.write_documents(kH2, "/h2").dump(),
                     Durability::Cache);
  (void)write_atomic(dir / "endpoints-h1.json", mirror.write_documents(kH1, "/h1").dump(),
                     Durability::Cache);
  std::ofstream list(dir / "files.tsv");
  for (const auto& f : mirror.files()) list << f.path << '\t' << f.size << '\t' << f.sha1 << '\n';
  std::printf("mirror: %zu files, %.1f MB, made in %.1f s\n", mirror.files().size(),
              mirror.total_bytes() / 1e6, seconds_since(start));
  return 0;
}

// What the server's log says of the requests of one run.
struct Served {
  std::size_t requests = 0;
  std::size_t connections = 0;
  std::size_t full_handshakes = 0;
  std::set<std::string> protocols;
};

// Reads the log lines written since `offset` ("$msec $server_port $connection
// $connection_requests $ssl_session_reused $server_protocol $status
// $body_bytes_sent $request_uri") and moves `offset` past them.
Served read_log(const fs::path& log, std::uint64_t& offset) {
  Served s;
  std::ifstream in(log);
  in.seekg(static_cast<std::streamoff>(offset));
  std::map<std::string, bool> connections;  // serial → resumed
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string msec, port, serial, nth, reused, protocol, status;
    f >> msec >> port >> serial >> nth >> reused >> protocol >> status;
    ++s.requests;
    connections.emplace(serial, reused == "r");
    s.protocols.insert(protocol);
  }
  in.clear();
  in.seekg(0, std::ios::end);
  offset = static_cast<std::uint64_t>(in.tellg());
  s.connections = connections.size();
  for (const auto& [serial, resumed] : connections) s.full_handshakes += resumed ? 0 : 1;
  return s;
}

std::string describe(const Served& s) {
  std::string protocols;
  for (const auto& p : s.protocols) protocols += (protocols.empty() ? "" : ",") + p;
  return fmt::format("{} requests on {} connections, {} full handshakes, {}", s.requests,
                     s.connections, s.full_handshakes, protocols);
}

int run_curl(const std::vector<std::string>& args) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Figures {
  std::vector<double> v;
  double min() const { return *std::min_element(v.begin(), v.end()); }
  double median() const {
    auto s = v;
    std::sort(s.begin(), s.end());
    return s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
  }
};

int run(const fs::path& dir, const std::string& ca, const fs::path& log, int rounds,
        const std::string& label) {
  std::vector<std::pair<std::string, std::uint64_t>> files;
  {
    std::ifstream list(dir / "files.tsv");
    std::string path, sha1;
    std::uint64_t size = 0;
    while (list >> path >> size >> sha1) files.emplace_back(path, size);
  }
  auto endpoints = [&](const char* name) { return *json::parse_value(*read_file(dir / name)); };
  const Value h2 = endpoints("endpoints-h2.json"), h1 = endpoints("endpoints-h1.json");
  std::uint64_t offset = fs::exists(log) ? fs::file_size(log) : 0;
  HttpConfig http;
  http.ca_file = ca;
  const fs::path work = dir / "runs";

  auto quarn = [&](std::uint32_t in_flight, const Value& where, const char* what) {
    fs::remove_all(work);
    ::sync();
    bench::InstallRun run(work / "data", where, in_flight, http);
    auto t = run.install(false);
    Served s = read_log(log, offset);
    std::printf("  Quarn %s at %u: %.2f s (download stage %.2f s); %s\n", what, in_flight, t.whole,
                t.download, describe(s).c_str());
    std::fflush(stdout);
    return std::pair{t, s};
  };
  auto curl = [&](std::uint32_t in_flight) {
    fs::remove_all(work);
    ::sync();
    fs::create_directories(work);
    {
      std::ofstream config(work / "curl.cfg");
      for (const auto& [path, size] : files)
        config << "url = \"" << kH2 << path << "\"\noutput = \""
               << (work / "curl" / path.substr(1)).string() << "\"\n";
    }
    auto start = Clock::now();
    int rc = run_curl({"curl", "--silent", "--no-progress-meter", "--show-error", "--fail",
                       "--create-dirs", "--parallel", "--parallel-max", std::to_string(in_flight),
                       "--http2", "--cacert", ca, "-K", (work / "curl.cfg").string()});
    double s = seconds_since(start);
    Served served = read_log(log, offset);
    std::printf("  curl --parallel-max %u --http2: %.2f s%s; %s\n", in_flight, s,
                rc == 0 ? "" : " FAILED", describe(served).c_str());
    std::fflush(stdout);
    return s;
  };

  std::map<std::uint32_t, Figures> quarn_s, quarn_dl, curl_s, ratio, ratio_dl;
  for (int r = 0; r < rounds; ++r) {
    std::printf("round %d (%s):\n", r + 1, label.c_str());
    for (std::uint32_t c : {16u, 64u}) {
      // In turns, so that neither always runs on a machine just warmed.
      double q = 0, qd = 0, k = 0;
      if (r % 2 == 0) {
        auto [t, s] = quarn(c, h2, "over HTTP/2");
        q = t.whole, qd = t.download;
        k = curl(c);
      } else {
        k = curl(c);
        auto [t, s] = quarn(c, h2, "over HTTP/2");
        q = t.whole, qd = t.download;
      }
      quarn_s[c].v.push_back(q);
      quarn_dl[c].v.push_back(qd);
      curl_s[c].v.push_back(k);
      ratio[c].v.push_back(q / k);
      ratio_dl[c].v.push_back(qd / k);
    }
  }
  quarn(16, h1, "over HTTP/1.1 only");
  fs::remove_all(work);
  std::printf("summary (%s, %d rounds; min / median):\n", label.c_str(), rounds);
  for (std::uint32_t c : {16u, 64u}) {
    std::printf(
        "  at %2u in flight: Quarn %.2f / %.2f s (download stage %.2f / %.2f s), curl %.2f / "
        "%.2f s; Quarn / curl %.2f / %.2f (download stage %.2f / %.2f)\n",
        c, quarn_s[c].min(), quarn_s[c].median(), quarn_dl[c].min(), quarn_dl[c].median(),
        curl_s[c].min(), curl_s[c].median(), ratio[c].min(), ratio[c].median(), ratio_dl[c].min(),
        ratio_dl[c].median());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  quarn::bound_allocator_pools();  // as the program's entry points do
  if (argc >= 3 && std::string(argv[1]) == "mirror") return make_mirror(argv[2]);
  if (argc >= 3 && std::string(argv[1]) == "run") {
    std::string ca, label = "link";
    fs::path log;
    int rounds = 3;
    for (int i = 3; i + 1 < argc; i += 2) {
      std::string a = argv[i];
      if (a == "--ca")
        ca = argv[i + 1];
      else if (a == "--log")
        log = argv[i + 1];
      else if (a == "--rounds")
        rounds = std::max(1, std::atoi(argv[i + 1]));
      else if (a == "--label")
        label = argv[i + 1];
    }
    if (!ca.empty() && !log.empty()) return run(argv[2], ca, log, rounds, label);
  }
  std::fprintf(stderr,
               "usage: %s mirror DIR\n       %s run DIR --ca CA --log ACCESS_LOG [--rounds N] "
               "[--label TEXT]\n",
               argv[0], argv[0]);
  return 2;
}
