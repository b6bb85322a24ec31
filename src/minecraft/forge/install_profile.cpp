/*
 * Turns an installer archive into typed records and files on disk. Text is parsed into a node
 * tree, and one `read_node` overload per record type fills its record from a static table pairing
 * JSON keys with members. Every archive read goes through `read_installer_entry`, so entry names
 * are treated alike everywhere. A missing entry is an error for the profile and the universal jar,
 * but not for the version document or the packed files.
 */
#include "minecraft/forge/install_profile.hpp"

#include "platform/fs.hpp"

namespace quarn {

namespace fs = std::filesystem;

using json::Field;
using json::Node;
using json::Road;

namespace {

const std::vector<Field<SidedValue>>& sided_value_fields() {
  static const std::vector<Field<SidedValue>> fields{
      json::field("client", &SidedValue::client, true),
  };
  return fields;
}

const std::vector<Field<Processor>>& processor_fields() {
  static const std::vector<Field<Processor>> fields{
      json::field("jar", &Processor::jar, true), json::field("classpath", &Processor::classpath),
      json::field("args", &Processor::args),     json::field("outputs", &Processor::outputs),
      json::field("sides", &Processor::sides),
  };
  return fields;
}

const std::vector<Field<LegacyInstall>>& legacy_install_fields() {
  static const std::vector<Field<LegacyInstall>> fields{
      json::field("path", &LegacyInstall::path, true),
      json::field("filePath", &LegacyInstall::file_path, true),
  };
  return fields;
}

// Old and new installers share this table: a new one names its version document under "json", an
// old one carries it inline under "versionInfo".
const std::vector<Field<InstallProfile>>& install_profile_fields() {
  static const std::vector<Field<InstallProfile>> fields{
      json::field("data", &InstallProfile::data),
      json::field("processors", &InstallProfile::processors),
      json::field("libraries", &InstallProfile::libraries),
      json::field("json", &InstallProfile::json),
      json::field("install", &InstallProfile::install),
      json::field("versionInfo", &InstallProfile::version_info),
  };
  return fields;
}

}  // namespace

// The last parameter carries no data; it only picks the overload, because C++ can't overload on
// the return type alone.
json::ReadResult<SidedValue> read_node(const Node& n, Road road, std::type_identity<SidedValue>) {
  return json::read_record(n, road, "struct SidedValue", SidedValue{}, sided_value_fields());
}

json::ReadResult<Processor> read_node(const Node& n, Road road, std::type_identity<Processor>) {
  return json::read_record(n, road, "struct Processor", Processor{}, processor_fields());
}

json::ReadResult<LegacyInstall> read_node(const Node& n, Road road,
                                          std::type_identity<LegacyInstall>) {
  return json::read_record(n, road, "struct LegacyInstall", LegacyInstall{},
                           legacy_install_fields());
}

json::ReadResult<InstallProfile> read_node(const Node& n, Road road,
                                           std::type_identity<InstallProfile>) {
  return json::read_record(n, road, "struct InstallProfile", InstallProfile{},
                           install_profile_fields());
}

Result<InstallProfile> read_install_profile_text(std::string_view text) {
  // The cap works out to 32 MiB / 512 = 65536 values.
  auto doc = json::parse_document(text, kInstallProfileValues);
  if (!doc) return fail(json::to_error(doc.error()));
  auto profile = read_node(*doc, Road::Text, std::type_identity<InstallProfile>{});
  if (!profile) return fail(json::to_error(profile.error()));
  return std::move(*profile);
}

std::optional<std::string> read_installer_entry(const ZipReader& archive, std::string_view name,
                                                std::uint64_t max_bytes) {
  // "/data/x" is looked up as "data/x". A name that is empty or only slashes becomes the empty
  // name, because `substr(npos)` would throw.
  const std::size_t start = name.find_first_not_of('/');
  return archive.read(start == std::string_view::npos ? std::string_view{} : name.substr(start),
                      max_bytes);
}

Result<ProfileAndVersion> read_install_profile(const ZipReader& archive) {
  auto text = read_installer_entry(archive, "install_profile.json", kInstallerDocumentBytes);
  if (!text) return fail(Error::msg("The installer is missing install_profile.json"));
  auto profile = TRY(read_install_profile_text(*text));
  std::optional<std::string> version_json;
  // `version_json` stays empty both when the profile names no entry and when the named entry can't
  // be read; `profile.json` tells the two apart. This read must come before `profile` is moved
  // into the result.
  if (profile.json)
    version_json = read_installer_entry(archive, *profile.json, kInstallerDocumentBytes);
  return ProfileAndVersion{std::move(profile), std::move(version_json)};
}

Status extract_installer_files(const ZipReader& archive,
                               const std::vector<std::pair<std::string, fs::path>>& pairs) {
  for (const auto& [entry, target] : pairs) {
    // Whatever is already there, even a folder, is the player's or an
    // earlier run's and stays.
    if (file_info(target)) continue;
    auto bytes = read_installer_entry(archive, entry);
    // An unreadable entry is skipped without an error, so success doesn't prove that every target
    // exists.
    if (!bytes) continue;
    // A failed write ends the loop, but files already written stay, and a later run passes over
    // them.
    TRY(write_atomic(target, *bytes, Durability::Cache));
  }
  return ok();
}

// There is no existence check here, unlike in `extract_installer_files`. The entry is read in full
// first, so a missing one leaves the old target untouched.
Status extract_universal_jar(const ZipReader& archive, std::string_view entry,
                             const fs::path& target) {
  auto bytes = read_installer_entry(archive, entry);
  if (!bytes) return fail(Error::msg("The installer is missing the universal jar"));
  return write_atomic(target, *bytes, Durability::Cache);
}

}  // namespace quarn
