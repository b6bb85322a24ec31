#pragma once
// What a Forge or NeoForge installer jar holds for us: its install profile
// (install_profile.json), the loader's version document and the files packed
// inside it. The installer is never run as a program; these jobs read it.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/zip_reader.hpp"
#include "minecraft/install/library.hpp"
#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

// A value of the profile's `data`; only the client side's is kept.
struct SidedValue {
  std::string client;
  bool operator==(const SidedValue&) const = default;
};

struct Processor {
  std::string jar;                     // Maven coordinate
  std::vector<std::string> classpath;  // Maven coordinates
  std::vector<std::string> args;
  std::map<std::string, std::string> outputs;     // file → SHA-1, both possibly references
  std::optional<std::vector<std::string>> sides;  // none: every side
  bool operator==(const Processor&) const = default;
};

// The universal jar of an old-style installer.
struct LegacyInstall {
  std::string path;       // Maven coordinate
  std::string file_path;  // the archive entry that holds it ("filePath")
  bool operator==(const LegacyInstall&) const = default;
};

struct InstallProfile {
  std::map<std::string, SidedValue> data;
  std::vector<Processor> processors;
  std::vector<Library> libraries;
  std::optional<std::string> json;  // entry of the version document (new style)
  std::optional<LegacyInstall> install;
  std::optional<json::Value> version_info;  // the version document (old style), as read
};

// The record readers (objects or positional arrays; a repeated key is an
// error, but inside `data` and `outputs` a later name wins).
json::ReadResult<SidedValue> read_node(const json::Node& n, json::Road road,
                                       std::type_identity<SidedValue>);
json::ReadResult<Processor> read_node(const json::Node& n, json::Road road,
                                      std::type_identity<Processor>);
json::ReadResult<LegacyInstall> read_node(const json::Node& n, json::Road road,
                                          std::type_identity<LegacyInstall>);
json::ReadResult<InstallProfile> read_node(const json::Node& n, json::Road road,
                                           std::type_identity<InstallProfile>);
// The profile from its text: only white space may follow it; Json error.
Result<InstallProfile> read_install_profile_text(std::string_view text);

// The most an installer's documents (install_profile.json and the version
// JSON it names) may hold, as for every other document read whole.
inline constexpr std::uint64_t kInstallerDocumentBytes = std::uint64_t{32} << 20;
// A profile holds a few thousand values; its tree may hold one for every
// 512 bytes of the cap, some 11 MB of nodes at most.
inline constexpr std::size_t kInstallProfileValues = kInstallerDocumentBytes / 512;

// One entry, its leading "/" skipped; none when it is missing, unreadable or
// holds more than `max_bytes`.
std::optional<std::string> read_installer_entry(
    const ZipReader& archive, std::string_view name,
    std::uint64_t max_bytes = ZipReader::kMaxEntryBytes);

// The blocking jobs, each on the installer opened once for the whole
// install.
struct ProfileAndVersion {
  InstallProfile profile;
  std::optional<std::string> version_json;  // the bytes of the entry `json` names
};
// "The installer is missing install_profile.json" when it has none.
Result<ProfileAndVersion> read_install_profile(const ZipReader& installer);
// (entry name, target) pairs; a target that exists is left alone, a missing
// entry is skipped; the first failed write ends the job.
Status extract_installer_files(
    const ZipReader& installer,
    const std::vector<std::pair<std::string, std::filesystem::path>>& pairs);
// Replaces the target; "The installer is missing the universal jar".
Status extract_universal_jar(const ZipReader& installer, std::string_view entry,
                             const std::filesystem::path& target);

}  // namespace quarn
