/*
 * Builds Forge and NeoForge installer jars in memory and publishes them on the game mirror.
 * serve_installer drives it: make_installer writes the profile and zips the entries, then the jar,
 * its checksum and the unpacked libraries are put on the mirror. served_path gives both the
 * address written into the jar and the place the library is put, so the two agree. Whether
 * `universal` is set selects the old or the new profile style.
 */
#include "support/forge_installer.hpp"

#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "support/zip_entries.hpp"
#include "util/hash.hpp"

namespace quarn::testing {

using json::Value;

std::string fake_processor_jar_path() {
  return QUARN_FAKEPROCESSOR_JAR;
}

// Reads the jar anew on each call; one that can't be opened gives an empty string, not an error.
std::string fake_processor_jar() {
  std::ifstream in(QUARN_FAKEPROCESSOR_JAR, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// "quarn.test:fakeprocessor:1.0" becomes "quarn/test/fakeprocessor/1.0/fakeprocessor-1.0.jar":
// only the group's dots turn into slashes, the version keeps its own. Fewer than three parts throw
// std::out_of_range from at().
std::string fixture_maven_path(const std::string& coordinate) {
  std::vector<std::string> parts;
  std::stringstream s(coordinate);
  for (std::string p; std::getline(s, p, ':');) parts.push_back(p);
  std::string group = parts.at(0);
  for (char& c : group)
    if (c == '.') c = '/';
  std::string file = parts.at(1) + "-" + parts.at(2);
  if (parts.size() > 3) file += "-" + parts[3];
  return fmt::format("{}/{}/{}/{}.jar", group, parts[1], parts[2], file);
}

namespace {

std::string served_path(const FixtureLibrary& lib) {
  return "/forgelibs/" + lib.path.value_or(fixture_maven_path(lib.name));
}

// A packed library gets an empty url and neither hash nor size. For the others both are computed
// from the content, so they match the bytes serve_installer puts up.
Value library_json(const FixtureLibrary& lib, const GameMirror& mirror) {
  std::string path = lib.path.value_or(fixture_maven_path(lib.name));
  std::string url = lib.packed ? "" : lib.url.value_or(mirror.base() + served_path(lib));
  Value artifact = {{"path", path}, {"url", url}};
  if (!lib.packed) {
    artifact["sha1"] = sha1_hex(lib.content);
    artifact["size"] = lib.content.size();
  }
  return {{"name", lib.name}, {"downloads", {{"artifact", artifact}}}};
}

FixtureLibrary processor_library() {
  return {kFakeProcessorCoordinate, fake_processor_jar(), false, std::nullopt, std::nullopt};
}

}  // namespace

std::string installer_mirror_path(const FixtureInstaller& f) {
  // NeoForge paths carry the loader version alone, while Forge joins both, as in
  // "1.20.1-47.2.0/forge-1.20.1-47.2.0-installer.jar". Any loader name but "neoforge" takes the
  // Forge form.
  if (f.loader == "neoforge")
    return fmt::format("{}/{}/neoforge-{}-installer.jar", GameMirror::kNeoForgeMaven,
                       f.loader_version, f.loader_version);
  return fmt::format("{}/{}-{}/forge-{}-{}-installer.jar", GameMirror::kForgeMaven, f.game_version,
                     f.loader_version, f.game_version, f.loader_version);
}

std::string make_installer(const FixtureInstaller& f, const GameMirror& mirror) {
  std::vector<std::pair<std::string, std::string>> entries = f.entries;
  Value profile = Value::object();
  if (f.universal) {
    // In the old style the version document sits inside the profile, and `data`, `processors` and
    // `profile_libraries` play no part in the jar.
    Value info = {{"id", "fixture-old-style"},
                  {"inheritsFrom", f.game_version},
                  {"mainClass", "net.minecraft.launchwrapper.Launch"},
                  {"minecraftArguments", "--username ${auth_player_name} --tweakClass fixture"},
                  {"libraries", Value::array()}};
    info["libraries"].push_back(
        {{"name", f.universal->first}, {"url", "https://files.minecraftforge.net/maven/"}});
    for (const auto& lib : f.version_libraries)
      info["libraries"].push_back(library_json(lib, mirror));
    // filePath has to equal the name of the entry added below, which holds the universal jar's
    // bytes.
    profile["install"] = {{"profileName", "Forge"},
                          {"path", f.universal->first},
                          {"filePath", "forge-universal.jar"}};
    profile["versionInfo"] = info;
    entries.emplace_back("forge-universal.jar", f.universal->second);
  } else {
    Value version = {
        {"id", "fixture-new-style"},
        {"inheritsFrom", f.game_version},
        {"type", "release"},
        {"mainClass", "cpw.mods.bootstraplauncher.BootstrapLauncher"},
        {"arguments", {{"game", {"--launchTarget", "forgeclient"}}, {"jvm", Value::array()}}},
        {"libraries", Value::array()}};
    for (const auto& lib : f.version_libraries) {
      version["libraries"].push_back(library_json(lib, mirror));
      if (lib.packed) entries.emplace_back("maven/" + fixture_maven_path(lib.name), lib.content);
    }
    Value libraries = Value::array();
    // Listed even when no processor is given, since FixtureProcessor's default `jar` is this
    // coordinate.
    libraries.push_back(library_json(processor_library(), mirror));
    for (const auto& lib : f.profile_libraries) {
      libraries.push_back(library_json(lib, mirror));
      if (lib.packed) entries.emplace_back("maven/" + fixture_maven_path(lib.name), lib.content);
    }
    Value processors = Value::array();
    for (const auto& p : f.processors) {
      Value v = {{"jar", p.jar}, {"classpath", p.classpath}, {"args", p.args}};
      // `outputs` is present even when empty, whereas `sides` appears only if set, so a fixture
      // can tell a missing list from an empty one.
      v["outputs"] = Value::object();
      for (const auto& [k, o] : p.outputs) v["outputs"][k] = o;
      if (p.sides) v["sides"] = *p.sides;
      processors.push_back(v);
    }
    // "/version.json" refers to the entry "version.json" added next, at the root of the jar.
    profile = {{"spec", 1},
               {"data", f.data},
               {"processors", processors},
               {"libraries", libraries},
               {"json", "/version.json"}};
    entries.emplace_back("version.json", version.dump(2));
  }
  // Added last because the profile is only complete now, but placed ahead of all other entries.
  entries.emplace(entries.begin(), "install_profile.json", profile.dump(2));
  return make_zip(entries);
}

std::string serve_installer(GameMirror& mirror, const FixtureInstaller& f) {
  std::string jar = make_installer(f, mirror);
  std::string path = installer_mirror_path(f);
  mirror.put(path, jar);
  // The hash is taken from the very bytes put on the mirror, so the two must come from the same
  // make_installer call.
  if (f.serve_checksum) mirror.put(path + ".sha1", sha1_hex(jar));
  std::vector<FixtureLibrary> served = f.profile_libraries;
  served.insert(served.end(), f.version_libraries.begin(), f.version_libraries.end());
  // An old-style profile doesn't name the processor jar, so it is served for the new style only.
  if (!f.universal) served.push_back(processor_library());
  for (const auto& lib : served)
    if (!lib.packed && !lib.url) mirror.put(served_path(lib), lib.content);
  return jar;
}

}  // namespace quarn::testing
