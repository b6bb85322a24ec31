// A Forge or NeoForge installer's install_profile.json and its data map. The
// input is the profile's text, or a whole installer jar (zip bytes). For a
// text, the installer made around it holds every file its data names, so the
// data map is built to the end: every value it unpacks must land in the data
// folder, every "[coordinate]" in the libraries folder.

#include "minecraft/forge/install_profile.hpp"

#include <cstdint>
#include <set>
#include <string>

#include "minecraft/forge/processors.hpp"
#include "minecraft/install/library_paths.hpp"
#include "platform/archive_files.hpp"
#include "support/check.hpp"
#include "support/scratch.hpp"
#include "support/zip_bytes.hpp"
#include "util/paths.hpp"

namespace {

bool bracketed(std::string_view v) {
  return v.size() >= 2 && v.front() == '[' && v.back() == ']';
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  using namespace quarn;
  auto input = fuzz::as_text(data, size);
  const auto root = fuzz::scratch_dir();
  std::optional<InstallProfile> profile;
  std::string installer_bytes;
  if (input.starts_with("PK")) {
    installer_bytes = std::string(input);
    auto archive = open_archive(fuzz::scratch_file("installer.jar", installer_bytes));
    if (!archive) return 0;
    auto read = read_install_profile(*archive);
    if (!read) return 0;
    profile = std::move(read->profile);
  } else {
    auto read = read_install_profile_text(input);
    if (!read) return 0;
    profile = std::move(*read);
    fuzz::ZipEntries entries = {{"install_profile.json", std::string(input)}};
    std::set<std::string> names;
    for (const auto& [key, value] : profile->data) {
      std::string_view v = value.client;
      if (!v.starts_with('/')) continue;
      std::string name(v.substr(std::min(v.find_first_not_of('/'), v.size())));
      if (!name.empty() && names.insert(name).second) entries.push_back({name, "data of " + key});
    }
    installer_bytes = fuzz::zip_bytes(entries);
  }

  ProcessorInputs in;
  in.installer = fuzz::scratch_file("installer.jar", installer_bytes);
  in.libraries = root / "libraries";
  in.data_dir = root / "data";
  in.client_jar = root / "client.jar";
  in.game_version = "1.20.1";
  in.game_data = root;
  in.java = "/usr/bin/java";
  in.label = "Forge";
  // Opened once, as the install opens it.
  auto installer = open_archive(in.installer);
  if (!installer) return 0;
  in.installer_archive = &*installer;

  for (const auto& p : profile->processors) {
    if (auto jar = library_path(in.libraries, p.jar))
      FUZZ_CHECK(fuzz::lies_within(*jar, in.libraries));
    for (const auto& c : p.classpath)
      if (auto path = library_path(in.libraries, c))
        FUZZ_CHECK(fuzz::lies_within(*path, in.libraries));
  }
  for (const auto& lib : profile->libraries) {
    if (auto file = library_artifact(lib, "http://127.0.0.1/")) {
      auto placed = document_path(in.libraries, file->path);
      if (placed) FUZZ_CHECK(fuzz::lies_within(*placed, in.libraries));
    }
  }

  auto map = build_data_map(profile->data, in);
  if (!map) return 0;
  for (const auto& [key, value] : profile->data) {
    std::string_view v = value.client;
    auto found = map->find(key);
    FUZZ_CHECK(found != map->end());
    if (v.starts_with('/')) FUZZ_CHECK(fuzz::lies_within(found->second, in.data_dir));
    if (bracketed(v)) FUZZ_CHECK(fuzz::lies_within(found->second, in.libraries));
  }
  for (const Processor* p : client_processors(profile->processors)) {
    for (const auto& arg : p->args) {
      auto resolved = resolve_processor_arg(arg, *map, in.libraries);
      if (resolved && bracketed(arg)) FUZZ_CHECK(fuzz::lies_within(*resolved, in.libraries));
    }
  }
  return 0;
}
