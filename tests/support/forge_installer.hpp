#pragma once
// Fixture Forge and NeoForge installers served from the game mirror: an
// installer jar with its install profile, the loader's version document,
// packed libraries and data files, and processors that run the fake
// processor jar (tests/support/fakeprocessor), itself served as a library.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/game_mirror.hpp"
#include "util/json.hpp"

namespace quarn::testing {

inline constexpr const char* kFakeProcessorCoordinate = "quarn.test:fakeprocessor:1.0";
inline constexpr const char* kFakeProcessorMain = "quarn.test.FakeProcessor";
// The fake processor jar as built: its path and its bytes.
std::string fake_processor_jar_path();
std::string fake_processor_jar();

struct FixtureLibrary {
  std::string name;  // Maven coordinate
  std::string content;
  // Inside the installer under "maven/", with an empty download address;
  // otherwise served by the mirror (under /forgelibs/) with size and SHA-1.
  bool packed = false;
  // Replaces the mirror's address (and leaves the file unserved).
  std::optional<std::string> url;
  // Replaces the path derived from the coordinate.
  std::optional<std::string> path;
};

struct FixtureProcessor {
  std::string jar = kFakeProcessorCoordinate;
  std::vector<std::string> classpath;
  std::vector<std::string> args;
  std::map<std::string, std::string> outputs;
  std::optional<std::vector<std::string>> sides;
};

struct FixtureInstaller {
  std::string loader = "forge";  // or "neoforge"
  std::string game_version = "1.20.1";
  std::string loader_version = "47.2.0";
  // New style: `data`, processors, profile libraries (the fake processor jar
  // is added as a served one) and the version document's libraries.
  json::Value data = json::Value::object();
  std::vector<FixtureProcessor> processors;
  std::vector<FixtureLibrary> profile_libraries;
  std::vector<FixtureLibrary> version_libraries;
  // Further entries of the jar ("data/client.lzma").
  std::vector<std::pair<std::string, std::string>> entries;
  // Old style: the universal jar's coordinate and content; the profile then
  // carries `install` and `versionInfo` instead of processors.
  std::optional<std::pair<std::string, std::string>> universal;
  bool serve_checksum = true;
};

// The mirror path of the installer and its bytes.
std::string installer_mirror_path(const FixtureInstaller& f);
std::string make_installer(const FixtureInstaller& f, const GameMirror& mirror);
// Puts the installer (and its ".sha1" unless told not to) and the served
// libraries on the mirror; returns the installer's bytes.
std::string serve_installer(GameMirror& mirror, const FixtureInstaller& f);

// The Maven path of a coordinate ("g.h:a:v[:c]" → "g/h/a/v/a-v[-c].jar").
std::string fixture_maven_path(const std::string& coordinate);

}  // namespace quarn::testing
