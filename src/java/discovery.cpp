/*
 * Gathers folders that may be Java homes, then works out version, vendor and architecture for
 * each. find_javas_in passes every candidate to one helper, which drops an executable already
 * found and leaves the rest to java_install_at. That reads the home's release file first and
 * starts the Java only when no such file gives a version. java_major turns the version text into
 * the number that sort_javas orders by. probe_java_install skips the search and runs exactly the
 * path it is given.
 */
#include "java/discovery.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "java/runtime_folders.hpp"
#include "platform/dir_listing.hpp"
#include "platform/fs.hpp"
#include "platform/known_folders.hpp"
#include "platform/path_queries.hpp"
#include "platform/probe_process.hpp"
#include "platform/real_paths.hpp"
#include "state/settings_store.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

// The lines are views into text, which must outlive them. Text that ends in a newline yields one
// more, empty line: "a\n" gives "a" and "".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == text.size()) break;
    start = end + 1;
  }
  return lines;
}

std::string_view trim_ascii(std::string_view s) {
  auto ws = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  std::string text = v;
  // Bytes that aren't valid UTF-8 would come back changed, so such a value counts as unset.
  if (lossy_utf8(text) != text) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> find_property(std::string_view text, std::string_view key) {
  for (auto raw : lines_of(text)) {
    auto line = trim_ascii(raw);
    if (!line.starts_with(key)) continue;
    auto rest = trim_ascii(line.substr(key.size()));
    // The key must be the whole name. Looking for "java.vendor", the line "java.vendor.url = x"
    // leaves ".url = x", which doesn't start with "=", and the search goes on.
    if (rest.empty() || rest[0] != '=') continue;
    return std::string(trim_ascii(rest.substr(1)));
  }
  return std::nullopt;
}

// The major version of a version text, or 0 when none can be read. "17.0.9" gives 17 and "21-ea"
// gives 21; "1.8.0_392" starts with 1, so its second number, 8, is the answer.
std::uint32_t java_major(std::string_view version) {
  auto is_sep = [](char c) { return c == '+' || c == '-' || c == '.' || c == '_'; };
  auto token_at = [&](std::size_t start) {
    std::size_t end = start;
    while (end < version.size() && !is_sep(version[end])) ++end;
    return version.substr(start, end - start);
  };
  auto number = [](std::string_view t) -> std::uint32_t {
    if (t.empty()) return 0;
    std::uint64_t v = 0;
    for (char c : t) {
      if (c < '0' || c > '9') return 0;
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
      // Tested after each digit, so v is at most 32 bits wide before the next multiplication and
      // can't overflow its 64.
      if (v > 0xFFFFFFFFull) return 0;
    }
    return static_cast<std::uint32_t>(v);
  };
  auto first = token_at(0);
  std::uint32_t n = number(first);
  if (n != 1) return n;
  // A bare "1" has no second number. Without this test token_at would start past the end, where
  // substr throws.
  if (first.size() >= version.size()) return 0;
  return number(token_at(first.size() + 1));
}

std::optional<JavaInfo> read_release_file(const fs::path& home) {
  auto text = read_file(home / "release");
  if (!text) return std::nullopt;
  std::map<std::string, std::string, std::less<>> values;
  for (auto line : lines_of(*text)) {
    auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    // Values in a release file are usually quoted, as in JAVA_VERSION="17.0.9"; spaces go first so
    // that the quotes are at the ends.
    auto value = trim_ascii(line.substr(eq + 1));
    while (!value.empty() && value.front() == '"') value.remove_prefix(1);
    while (!value.empty() && value.back() == '"') value.remove_suffix(1);
    // A key that occurs twice keeps its last value, unlike find_property, which returns the first.
    values[std::string(trim_ascii(line.substr(0, eq)))] = std::string(value);
  }
  auto version = values.find("JAVA_VERSION");
  // The version is the one value that is required. Without it the result is empty, and
  // java_install_at tries its next source.
  if (version == values.end()) return std::nullopt;
  JavaInfo info;
  info.version = lossy_utf8(version->second);
  auto vendor = values.find("IMPLEMENTOR");
  info.vendor = vendor == values.end() ? "Unknown" : lossy_utf8(vendor->second);
  auto arch = values.find("OS_ARCH");
  info.arch = arch == values.end() ? "" : lossy_utf8(arch->second);
  return info;
}

std::optional<JavaInfo> probe_java(const fs::path& exe, std::chrono::milliseconds limit) {
  auto run = run_probe(exe, {"-XshowSettings:properties", "-version"}, limit);
  if (!run) return std::nullopt;
  // Java prints these settings to its error stream; the output stream is joined on so that either
  // will do.
  std::string text = lossy_utf8(run->err) + lossy_utf8(run->out);
  auto version = find_property(text, "java.version");
  if (!version) return std::nullopt;
  return JavaInfo{*version, find_property(text, "java.vendor").value_or(""),
                  find_property(text, "os.arch").value_or("")};
}

std::optional<JavaInstall> java_install_at(const fs::path& home, std::string_view source,
                                           std::optional<std::string> component,
                                           const JavaSearch& search) {
  fs::path exe = java_exe_in(home, search.facts);
  // Tested first, so a folder that isn't a Java home costs one look and starts no process.
  if (!exists_at(exe)) return std::nullopt;
  auto info = read_release_file(home);
  // The macOS runtimes keep the real home, and its release file, inside a bundle.
  if (!info) info = read_release_file(home / "jre.bundle/Contents/Home");
  if (!info) info = probe_java(exe, search.probe_limit);
  if (!info) return std::nullopt;
  JavaInstall j;
  j.path = path_text(exe);
  j.version = info->version;
  j.major = java_major(info->version);
  j.arch = info->arch;
  j.vendor = info->vendor;
  j.source = std::string(source);
  j.component = std::move(component);
  return j;
}

void sort_javas(std::vector<JavaInstall>& javas) {
  std::stable_sort(javas.begin(), javas.end(), [](const JavaInstall& a, const JavaInstall& b) {
    if (a.major != b.major) return a.major > b.major;
    // Plain text order puts "managed" before "system"; a new source name would take its place by
    // the alphabet.
    return a.source < b.source;
  });
}

JavaSearch default_java_search(const fs::path& game_data) {
  JavaSearch s;
  s.runtimes_dir = game_data / "runtimes";
  s.java_home = env_text("JAVA_HOME");
  if (const char* path = std::getenv("PATH")) s.path_list = path;
  // These are parents whose entries are tried as homes, so "/opt" finds "/opt/jdk-21". Entries
  // without a Java drop out in find_javas_in.
  s.roots = {"/usr/lib/jvm", "/usr/lib64/jvm", "/usr/java", "/opt/java", "/opt/jdk", "/opt"};
  if (auto home = home_dir()) {
    s.roots.push_back(*home / ".sdkman/candidates/java");
    s.roots.push_back(*home / ".jdks");
    s.roots.push_back(*home / ".local/share/jdks");
  }
  return s;
}

std::vector<JavaInstall> find_javas_in(const JavaSearch& search) {
  std::vector<JavaInstall> found;
  std::set<std::string> seen;
  // The same Java reached through links (alternatives, versioned aliases)
  // is one Java; it is looked at once, under the first way it was reached.
  auto take = [&](const fs::path& home, std::string_view source,
                  std::optional<std::string> component) {
    auto real = canonical_path(java_exe_in(home, search.facts));
    if (!real) return;
    if (seen.contains(real->native())) return;
    auto j = java_install_at(home, source, std::move(component), search);
    if (!j) return;
    // Recorded only after success: a home that gave no details doesn't keep the same executable
    // from being tried again through another home.
    seen.insert(real->native());
    found.push_back(std::move(*j));
  };

  // Links are followed throughout: a Java reached through one (an
  // alternatives link, a versioned alias) is as good as any.
  if (auto listing = list_dir(search.runtimes_dir, Links::Follow))
    for (const DirEntry& entry : listing->entries) {
      const fs::path home = search.runtimes_dir / entry.name;
      std::string name = lossy_utf8(entry.name);
      // Leaves out the ".next" and ".old" folders that a runtime update makes beside the installed
      // one.
      if (name.find('.') != std::string::npos) continue;
      // The marker is written last by an install, so a runtime still being laid out isn't listed.
      if (!exists_at(home / ".quarn-complete")) continue;
      take(home, "managed", name);
    }

  std::vector<fs::path> candidates;
  if (search.java_home) candidates.emplace_back(*search.java_home);
  for (const auto& root : search.roots) {
    auto listing = list_dir(root, Links::Follow);
    if (!listing) continue;
    for (const DirEntry& entry : listing->entries) {
      const fs::path home = root / entry.name;
      // A macOS JDK is a bundle with its home two folders down; elsewhere the entry itself is the
      // home.
      fs::path mac_home = home / "Contents/Home";
      candidates.push_back(exists_at(mac_home) ? mac_home : home);
    }
  }
  if (search.path_list) {
    std::string_view list = *search.path_list;
    std::size_t start = 0;
    while (start <= list.size()) {
      auto end = list.find(':', start);
      if (end == std::string_view::npos) end = list.size();
      std::string_view entry = list.substr(start, end - start);
      // Moved on before the tests below, since each of them may continue and would otherwise meet
      // the same entry forever.
      start = end + 1;
      // To a shell an empty PATH entry means the current folder; here it is passed over.
      if (entry.empty()) continue;
      // Trailing slashes leave an empty file name and are stripped first: "/opt/jdk/bin/" becomes
      // "/opt/jdk/bin", whose parent "/opt/jdk" is the home.
      fs::path dir(entry);
      while (dir.has_relative_path() && dir.filename().empty()) dir = dir.parent_path();
      if (dir.filename() != "bin" || !dir.has_parent_path() || dir.parent_path() == dir) continue;
      if (!exists_at(java_exe_in(dir.parent_path(), search.facts))) continue;
      candidates.push_back(dir.parent_path());
    }
  }
  // PATH comes last in the list, so a "/usr/bin/java" that links into "/usr/lib/jvm" has normally
  // been found under its own home by now and is dropped.
  for (const auto& home : candidates) take(home, "system", std::nullopt);
  sort_javas(found);
  return found;
}

std::vector<JavaInstall> find_javas(const Folders& folders) {
  return find_javas_in(default_java_search(game_data_dir(folders)));
}

Result<JavaInstall> probe_java_install(const std::string& path, std::chrono::milliseconds limit) {
  auto info = probe_java(fs::path(path), limit);
  if (!info) return fail(Error::msg("That file doesn't look like a working Java executable."));
  JavaInstall j;
  // Kept as given, not resolved through links, so the caller gets back the path it asked about.
  j.path = path;
  j.version = info->version;
  j.major = java_major(info->version);
  j.arch = info->arch;
  j.vendor = info->vendor;
  j.source = "system";
  return j;
}

namespace {

const std::vector<json::Field<JavaInstall>>& java_install_fields() {
  static const std::vector<json::Field<JavaInstall>> fields{
      json::field("path", &JavaInstall::path),
      json::field("version", &JavaInstall::version),
      json::field("major", &JavaInstall::major),
      json::field("arch", &JavaInstall::arch),
      json::field("vendor", &JavaInstall::vendor),
      json::field("source", &JavaInstall::source),
      json::field("component", &JavaInstall::component),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const JavaInstall& v) {
  json::write_record(w, v, java_install_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<JavaInstall>) {
  return json::ts_record(ts, "JavaInstall", java_install_fields());
}

}  // namespace quarn
