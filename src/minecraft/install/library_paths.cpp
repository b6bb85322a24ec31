/*
 * Works out where a library or asset lives: maven_path turns a coordinate into a relative path,
 * library_artifact and natives_artifact choose a library's main file and native archive, and
 * asset_url addresses an object. An empty optional means there is no such file to use; no error is
 * reported.
 */
#include "minecraft/install/library_paths.hpp"

#include <fmt/format.h>

#include "util/paths.hpp"

namespace quarn {

namespace {

// Empty parts are kept: "a::b" gives "a", "" and "b", and an empty text gives one empty part. The
// parts are views into `s`, which must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    auto end = s.find(sep, start);
    if (end == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, end - start));
    start = end + 1;
  }
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Stepping over the inserted text keeps a `to` that contains `from` from being replaced again.
    // `from` must not be empty, or the loop would not end.
    at += to.size();
  }
  return text;
}

}  // namespace

std::optional<std::string> maven_path(std::string_view coordinate) {
  // "org.example:tool:1.2:extra@zip" becomes "org/example/tool/1.2/tool-1.2-extra.zip"; dots turn
  // into folders in the group alone, and parts after the fourth are ignored.
  std::string_view proper = coordinate;
  std::string_view ext = "jar";
  if (auto at = coordinate.find('@'); at != std::string_view::npos) {
    proper = coordinate.substr(0, at);
    ext = coordinate.substr(at + 1);
  }
  auto parts = split(proper, ':');
  if (parts.size() < 3) return std::nullopt;
  std::string group = replace_all(std::string(parts[0]), ".", "/");
  std::string_view artifact = parts[1], version = parts[2];
  std::string file = parts.size() >= 4
                         ? fmt::format("{}-{}-{}.{}", artifact, version, parts[3], ext)
                         : fmt::format("{}-{}.{}", artifact, version, ext);
  return fmt::format("{}/{}/{}/{}", group, artifact, version, file);
}

std::optional<LibraryFile> library_artifact(const Library& lib, std::string_view repository_root) {
  if (lib.downloads && lib.downloads->artifact) {
    const Artifact& a = *lib.downloads->artifact;
    std::optional<std::string> path = a.path ? a.path : maven_path(lib.name);
    if (!path) return std::nullopt;
    return LibraryFile{*path, a.url, a.sha1, a.size};
  }
  // Classifiers and natives without a main artifact mark a library of native archives, so no main
  // file is guessed from its name.
  if (lib.downloads && lib.downloads->classifiers && lib.natives) return std::nullopt;
  auto path = maven_path(lib.name);
  if (!path) return std::nullopt;
  std::string base;
  if (lib.url) {
    base = *lib.url;
    if (base.empty() || base.back() != '/') base += '/';
  } else {
    base = std::string(repository_root);
  }
  return LibraryFile{*path, base + *path, lib.sha1, lib.size};
}

std::optional<Artifact> natives_artifact(const Library& lib, const OsFacts& facts) {
  if (!lib.natives) return std::nullopt;
  auto it = lib.natives->find(facts.natives_key);
  if (it == lib.natives->end()) return std::nullopt;
  // With arch_bits "64", "natives-windows-${arch}" looks up "natives-windows-64".
  std::string classifier = replace_all(it->second, "${arch}", facts.arch_bits);
  if (!lib.downloads || !lib.downloads->classifiers) return std::nullopt;
  const auto& classifiers = *lib.downloads->classifiers;
  auto found = classifiers.find(classifier);
  if (found == classifiers.end()) return std::nullopt;
  Artifact a = found->second;
  // The classifier becomes the coordinate's fourth part: "a:b:1" with "natives-linux" gives
  // "a/b/1/b-1-natives-linux.jar".
  if (!a.path) a.path = maven_path(lib.name + ":" + classifier);
  return a;
}

std::string asset_url(std::string_view asset_root, std::string_view hash) {
  std::string url;
  url.reserve(asset_root.size() + 3 + hash.size());
  url += asset_root;
  url += hash.substr(0, 2);
  url += '/';
  url += hash;
  return url;
}

}  // namespace quarn
