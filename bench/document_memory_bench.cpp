// Document memory benchmark: what reading a large document costs in memory,
// read as the install reads it (the file's text, then read_asset_index or
// read_version_json on it). Two documents shaped like the vendor's are
// generated: an asset index of --objects objects ({"hash": 40 hex, "size": n}
// per resource name) and a version document of --libraries libraries (name,
// downloads.artifact {path, sha1, size, url}, every fourth with rules). Each
// is read in a fresh process of its own, which reports its peak resident set
// above its idle one against the document's size; the target is 10×.
// Two hostile shapes follow, each read as its reader reads it and refused
// by the value budgets: a server status of 2,000,000 bytes whose
// description.extra is 999,000 numbers (read_server_status), and a Modrinth
// search answer of --search-mib MiB of {"hits":[0,0,…]} (parse_generic, as
// modrinth_get reads an answer for the page); the target is 6×. Last, a
// loader installer whose install_profile.json inflates to 16 MiB of
// numbers (read_install_profile), against the profile's inflated size.
//
//   document_memory_bench [--objects 1000000] [--libraries 300000] [--search-mib 30] [--keep]

#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "archive/zip_write.hpp"
#include "bench_memory.hpp"
#include "minecraft/forge/install_profile.hpp"
#include "minecraft/install/assets.hpp"
#include "minecraft/install/version_json.hpp"
#include "platform/archive_files.hpp"
#include "platform/fs.hpp"
#include "servers/ping_status.hpp"
#include "util/json.hpp"

extern char** environ;

namespace {

using namespace quarn;
using bench::reset_peak;
using bench::status_kib;
namespace fs = std::filesystem;

constexpr double kTarget = 10.0;
constexpr double kHostileTarget = 6.0;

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

// A status of 2,000,000 bytes: numbers in the description's extra list.
std::string flooded_status_text() {
  std::string out = R"({"version":{"name":"1.20.1","protocol":763},"description":{"text":"",)"
                    R"("extra":[0)";
  for (std::size_t i = 1; i < 999'000; ++i) out += ",0";
  out += "]}}";
  return out;
}

std::string flooded_search_text(std::size_t mib) {
  std::string out = R"({"hits":[0)";
  const std::size_t size = mib << 20;
  out.reserve(size + 4);
  while (out.size() + 2 < size - 2) out += ",0";
  out += "]}";
  return out;
}

constexpr std::size_t kProfileMiB = 16;

Status write_flooded_installer(const fs::path& jar) {
  std::string profile = R"({"libraries":[0)";
  while (profile.size() + 2 < (kProfileMiB << 20) - 2) profile += ",0";
  profile += "]}";
  auto zip = TRY(create_archive(jar));
  TRY(zip.add_text("install_profile.json", std::move(profile)));
  return zip.finish();
}

// The hostile shapes: what is measured is what their refusal costs.
int hostile_child(std::string_view kind, const fs::path& file) {
  const double size_mib = kind == "installer"
                              ? static_cast<double>(kProfileMiB)
                              : static_cast<double>(fs::file_size(file)) / (1 << 20);
  const long idle = status_kib("VmRSS");
  if (!reset_peak()) std::fprintf(stderr, "cannot reset the peak; it includes start-up\n");
  std::string outcome;
  {
    auto text =
        kind == "installer" ? Result<std::string>("") : read_file(file, fs::file_size(file));
    if (!text) {
      std::fprintf(stderr, "%s\n", text.error().display().c_str());
      return 1;
    }
    if (kind == "installer") {
      auto installer = open_archive(file);
      auto profile = installer ? read_install_profile(*installer)
                               : Result<ProfileAndVersion>(fail(installer.error()));
      outcome = profile ? "read" : profile.error().display();
    } else if (kind == "status") {
      auto status = read_server_status(*text);
      outcome = status ? "read" : status.error().display();
    } else {
      auto value = json::parse_generic(*text);
      outcome = value ? "read" : value.error().text();
    }
  }
  const double peak_mib = static_cast<double>(status_kib("VmHWM") - idle) / 1024;
  const double ratio = peak_mib / size_mib;
  fmt::print(
      "{:<16} peak {:.1f} MiB for a {:.1f} MiB document: {:.1f}× ({}); {}\n",
      kind == "status"   ? "flooded status"
      : kind == "search" ? "flooded search"
                         : "flooded profile",
      peak_mib, size_mib, ratio,
      ratio <= kHostileTarget ? fmt::format("within {}×", kHostileTarget) : "OVER the target",
      outcome);
  return ratio <= kHostileTarget ? 0 : 2;
}

int child(std::string_view kind, const fs::path& file) {
  if (kind == "status" || kind == "search" || kind == "installer") return hostile_child(kind, file);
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
  std::size_t objects = 1'000'000, libraries = 300'000, search_mib = 30;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--objects" && i + 1 < argc)
      objects = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--libraries" && i + 1 < argc)
      libraries = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--search-mib" && i + 1 < argc)
      search_mib = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--keep")
      keep = true;
    else {
      std::fprintf(stderr, "usage: %s [--objects N] [--libraries N] [--search-mib N] [--keep]\n",
                   argv[0]);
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
  const fs::path status_file = dir / "status.json", search_file = dir / "search.json";
  const fs::path installer_file = dir / "installer.jar";
  if (!write_atomic(asset_file, asset_index_text(objects), Durability::Cache) ||
      !write_atomic(version_file, version_document_text(libraries), Durability::Cache) ||
      !write_atomic(status_file, flooded_status_text(), Durability::Cache) ||
      !write_atomic(search_file, flooded_search_text(search_mib), Durability::Cache) ||
      !write_flooded_installer(installer_file)) {
    std::fprintf(stderr, "cannot write the documents under %s\n", dir.c_str());
    return 1;
  }
  const int asset = run_child("asset", asset_file);
  const int version = run_child("version", version_file);
  const int status = run_child("status", status_file);
  const int search = run_child("search", search_file);
  const int installer = run_child("installer", installer_file);
  const int worst = std::max({asset, version, status, search, installer});
  if (keep)
    fmt::print("documents kept in {}\n", dir.string());
  else
    fs::remove_all(dir);
  return worst;
}
