/*
 * Fills a service with a fixed set of projects and versions that cover the awkward cases of
 * choosing files and resolving dependencies. Order matters: add_version throws for a project not
 * yet added, and it puts each new version at the head of its project's list, so older versions are
 * added first. Dependencies are stored unchecked, so they may name projects added later or ids
 * that do not exist.
 */
#include "support/modrinth_catalogue.hpp"

#include <vector>

namespace quarn::testing {

namespace catalogue {

std::string file_bytes(const std::string& file_name) {
  return "bytes of " + file_name;
}

}  // namespace catalogue

namespace {

using namespace catalogue;
using json::Value;
using File = ModrinthService::File;

// The bytes come from the name alone, so a test can work out a file's digest from its name, and
// files with different names get different digests.
File file(const std::string& name, bool primary = true, bool sha512 = true) {
  return {name, file_bytes(name), primary, sha512};
}

// These keys are merged over add_version's defaults; without them a version would have empty
// loaders and game versions, and its id as its number.
Value on(const Value& loaders, const Value& game_versions, const std::string& version_number,
         const std::string& version_type = "release", const Value& dependencies = Value::array()) {
  return {{"loaders", loaders},
          {"game_versions", game_versions},
          {"version_number", version_number},
          {"version_type", version_type},
          {"dependencies", dependencies}};
}

// Spells out the unused keys as null, whereas some dependencies below leave them out, so readers
// meet both forms.
Value requires_project(const std::string& project_id) {
  return {{"project_id", project_id},
          {"version_id", nullptr},
          {"file_name", nullptr},
          {"dependency_type", "required"}};
}

}  // namespace

void fill_catalogue(ModrinthService& mr) {
  const Value fabric = {"fabric"};
  const Value v1211 = {"1.21.1"};

  mr.add_project(kLoomApi, "Loom API");
  mr.add_version(kLoomApi, kLoomApiOld, {file("loom-api-0.92.0.jar")},
                 on(fabric, {"1.20.1"}, "0.92.0+1.20.1"));
  mr.add_version(kLoomApi, kLoomApiNew,
                 {file("loom-api-0.102.0.jar", false), file("loom-api-0.102.0-dev.jar", false)},
                 on({"fabric", "quilt"}, v1211, "0.102.0+1.21.1"));

  mr.add_project(kBasis, "Basis");
  mr.add_version(kBasis, kBasisForge, {file("basis-2.0-forge.jar")},
                 on({"forge"}, v1211, "2.0+forge"));

  mr.add_project(kGlow, "Glow");
  // Value::array is spelled out because braces around a single Value may be read as a copy of it
  // rather than as a list of one.
  mr.add_version(
      kGlow, kGlowOld, {file("glow-1.4.2.jar")},
      on(fabric, {"1.20.1"}, "1.4.2", "release", Value::array({requires_project(kLoomApi)})));
  mr.add_version(kGlow, kGlowForge, {file("glow-1.4.3-forge.jar")},
                 on({"forge"}, v1211, "1.4.3+forge", "release",
                    {{{"project_id", nullptr},
                      {"version_id", kBasisForge},
                      {"file_name", nullptr},
                      {"dependency_type", "required"}}}));
  // The sources jar comes first but is not primary, so code that takes the first file gets the
  // wrong one.
  mr.add_version(kGlow, kGlowFabric,
                 {file("glow-1.4.3-sources.jar", false), file("glow-1.4.3.jar", true)},
                 on(fabric, v1211, "1.4.3", "release",
                    {requires_project(kLoomApi),
                     {{"project_id", kNightfall}, {"dependency_type", "optional"}},
                     {{"project_id", kHollow}, {"dependency_type", "embedded"}}}));
  mr.add_version(kGlow, kGlowQuilt, {file("glow-1.4.3-quilt.jar", true, false)},
                 on({"quilt"}, v1211, "1.4.3+quilt"));

  mr.add_project(kNightfall, "Nightfall");
  mr.add_version(kNightfall, kNightfallAlpha, {file("nightfall-2.0.0-alpha.1.jar")},
                 on(fabric, v1211, "2.0.0-alpha.1", "alpha"));
  mr.add_version(kNightfall, kNightfallBeta, {file("nightfall-2.0.0-beta.3.jar")},
                 on(fabric, v1211, "2.0.0-beta.3", "beta"));

  // Following required dependencies here leads from A to B and back to A, so a resolver ends only
  // if it remembers what it has visited.
  mr.add_project(kTwinA, "Twin A");
  mr.add_project(kTwinB, "Twin B");
  mr.add_version(kTwinA, kTwinAVersion, {file("twin-a-1.0.jar")},
                 on(fabric, v1211, "1.0", "release", Value::array({requires_project(kTwinB)})));
  mr.add_version(kTwinB, kTwinBVersion, {file("twin-b-1.0.jar")},
                 on(fabric, v1211, "1.0", "release", Value::array({requires_project(kTwinA)})));

  mr.add_project(kShade, "Shade");
  mr.add_version(kShade, kShadeVersion, {file("shade-3.1.jar")},
                 on(fabric, v1211, "3.1", "release",
                    {{{"project_id", kGlow}, {"dependency_type", "incompatible"}},
                     {{"dependency_type", "required"}},
                     {{"version_id", "no-such-version"},
                      {"file_name", "shade-core.jar"},
                      {"dependency_type", "required"}}}));

  mr.add_project(kEmber, "Ember");
  // Basis lists only a forge version, so asking for its fabric versions gives an empty list, not a
  // 404.
  mr.add_version(kEmber, kEmberVersion, {file("ember-0.5.jar")},
                 on(fabric, v1211, "0.5", "release",
                    {requires_project(kBasis),
                     {{"file_name", "basis-core.jar"}, {"dependency_type", "required"}}}));

  mr.add_project(kHollow, "Hollow");
  // With no files to loop over, add_version stores "files" as [] and serves no download for this
  // version.
  mr.add_version(kHollow, kHollowVersion, std::vector<File>{}, on(fabric, v1211, "1.0"));

  mr.add_project(kSoftLight, "Soft Light", "resourcepack");
  mr.add_version(kSoftLight, kSoftLightOld, {file("soft-light-1.1.zip")},
                 on({"minecraft"}, {"1.20.1"}, "1.1"));
  mr.add_version(kSoftLight, kSoftLightNew, {file("soft-light-1.2.zip")},
                 on({"minecraft"}, {"1.20.4"}, "1.2"));

  // The project itself is found, but it has no entry in the version lists, so its version listing
  // answers [].
  mr.add_project(kBarePack, "Bare Pack", "resourcepack");

  mr.add_project(kLumen, "Lumen Shaders", "shader");
  mr.add_version(kLumen, kLumenVersion, {file("lumen-1.0.zip")},
                 on({"iris", "optifine"}, v1211, "1.0"));
}

}  // namespace quarn::testing
