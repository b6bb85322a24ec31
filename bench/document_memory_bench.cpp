// Document memory benchmark: what reading a large document costs in memory,
// read as the install reads it (the file's text, then read_asset_index or
// read_version_json on it). Two documents shaped like the vendor's are
// generated: an asset index of --objects objects ({"hash": 40 hex, "size": n}
// per resource name) and a version document of --libraries libraries (name,
// downloads.artifact {path, sha1, size, url}, every fourth with rules). Each
// is read in a fresh process of its own, which reports its peak resident set
// above its idle one against the document's size; the target is 10×.
//
//   document_memory_bench [--objects 1000000] [--libraries 300000] [--keep]

#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench_memory.hpp"
#include "minecraft/install/assets.hpp"
#include "minecraft/install/version_json.hpp"
#include "platform/fs.hpp"

extern char** environ;

namespace {

using namespace quarn;
using bench::reset_peak;
using bench::status_kib;
namespace fs = std::filesystem;

constexpr double kTarget = 10.0;

std::string hex40(std::mt19937_64& rng) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string s(40, '0');
  for (std::size_t i = 0; i < s.size(); i += 16) {
    std::uint64_t v = rng();
    for (std::size_t k = i; k < std::min<std::size_t>(i + 16, s.size()); ++k, v >>= 4)
      s[k] = digits[v & 0xF];
  }
  return s;
}

// Names in order, as an index lists them.
std::string asset_index_text(std::size_t objects) {
  std::mt19937_64 rng(13);
  std::string out = "{\"objects\":{";
  for (std::size_t i = 0; i < objects; ++i) {
    if (i) out += ',';
    fmt::format_to(std::back_inserter(out),
                   "\"minecraft/sounds/b{:05}/s{:02}.ogg\":{{\"hash\":\"{}\",\"size\":{}}}",
                   i / 100, i % 100, hex40(rng), 1000 + rng() % 200000);
  }
  out += "}}";
  return out;
}

std::string version_document_text(std::size_t libraries) {
  std::mt19937_64 rng(17);
  std::string out =
      "{\"id\":\"bench\",\"type\":\"release\",\"mainClass\":"
      "\"net.minecraft.client.main.Main\",\"assets\":\"bench\",\"libraries\":[";
  for (std::size_t i = 0; i < libraries; ++i) {
    if (i) out += ',';
    const std::string path =
        fmt::format("org/example/group{0}/artifact{0}/1.{1}/artifact{0}-1.{1}.jar", i, i % 50);
    fmt::format_to(std::back_inserter(out),
                   "{{\"name\":\"org.example.group{0}:artifact{0}:1.{1}\",\"downloads\":"
                   "{{\"artifact\":{{\"path\":\"{2}\",\"sha1\":\"{3}\",\"size\":{4},"
                   "\"url\":\"https://libraries.minecraft.net/{2}\"}}}}",
                   i, i % 50, path, hex40(rng), 10000 + rng() % 5000000);
    if (i % 4 == 0) out += ",\"rules\":[{\"action\":\"allow\",\"os\":{\"name\":\"osx\"}}]";
    out += '}';
  }
  out += "]}";
  return out;
}

int child(std::string_view kind, const fs::path& file) {
  const double size_mib = static_cast<double>(fs::file_size(file)) / (1 << 20);
  const long idle = status_kib("VmRSS");
  if (!reset_peak()) std::fprintf(stderr, "cannot reset the peak; it includes start-up\n");
  std::size_t entries = 0;
  std::string error;
  {
    auto text = read_file(file, fs::file_size(file));
    if (!text) {
      error = text.error().display();
    } else if (kind == "asset") {
      auto index = read_asset_index(*text);
      if (index)
        entries = index->objects.size();
      else
        error = index.error().display();
    } else {
      auto version = read_version_json(*text);
      if (version)
        entries = version->libraries.size();
      else
        error = version.error().display();
    }
  }
  if (!error.empty()) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(kind.size()), kind.data(), error.c_str());
    return 1;
  }
  const double peak_mib = static_cast<double>(status_kib("VmHWM") - idle) / 1024;
  const double ratio = peak_mib / size_mib;
  fmt::print("{:<16} {:>9} entries: peak {:.1f} MiB for a {:.1f} MiB document: {:.1f}× ({})\n",
             kind == "asset" ? "asset index" : "version document", entries, peak_mib, size_mib,
             ratio, ratio <= kTarget ? fmt::format("within {}×", kTarget) : "OVER the target");
  return ratio <= kTarget ? 0 : 2;
}

int run_child(const char* kind, const fs::path& file) {
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string path = file.string();
  std::vector<char*> argv{self.data(), const_cast<char*>("--child"), const_cast<char*>(kind),
                          path.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    std::perror("posix_spawn");
    return 1;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--child") return child(argv[2], argv[3]);
  std::size_t objects = 1'000'000, libraries = 300'000;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--objects" && i + 1 < argc)
      objects = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--libraries" && i + 1 < argc)
      libraries = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--keep")
      keep = true;
    else {
      std::fprintf(stderr, "usage: %s [--objects N] [--libraries N] [--keep]\n", argv[0]);
      return 1;
    }
  }
  std::string pattern = (fs::temp_directory_path() / "quarn-docmem-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path dir = pattern;
  const fs::path asset_file = dir / "index.json", version_file = dir / "version.json";
  if (!write_atomic(asset_file, asset_index_text(objects), Durability::Cache) ||
      !write_atomic(version_file, version_document_text(libraries), Durability::Cache)) {
    std::fprintf(stderr, "cannot write the documents under %s\n", dir.c_str());
    return 1;
  }
  const int asset = run_child("asset", asset_file);
  const int version = run_child("version", version_file);
  const int worst = std::max(asset, version);
  if (keep)
    fmt::print("documents kept in {}\n", dir.string());
  else
    fs::remove_all(dir);
  return worst;
}
