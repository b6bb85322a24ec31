#pragma once
// .mrpack archives made at test time: a builder for any pack (well formed or
// broken on purpose), a realistic Fabric pack whose files the loopback
// Modrinth's CDN serves, and a table of hostile packs with what installing
// each one must answer.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/game_mirror.hpp"
#include "support/zip_entries.hpp"
#include "util/json.hpp"

namespace quarn::testing {

class ModrinthService;

// The game and loader the GameMirror serves a profile for.
constexpr const char* kPackGameVersion = "1.20.1";
constexpr const char* kPackFabricLoader = "0.14.22";

// One `files` element for `bytes` fetched from `url`: sha1, sha512 and
// fileSize stated, no env.
json::Value mrpack_file(const std::string& path, std::string_view bytes, const std::string& url);

// A pack's archive, built when asked. `index` is the JSON of
// modrinth.index.json (a Fabric pack for kPackGameVersion with no files to
// start from); change it freely, also into something the reader refuses.
struct MrpackBuilder {
  json::Value index;
  // When set, written as the index's text instead of `index` (malformed
  // text, a repeated key, text after the value).
  std::optional<std::string> index_text;
  // Spaces put inside the index's outer object, before its closing brace: a
  // valid index of any size.
  std::uint64_t index_padding = 0;
  // Where the index goes; none: the archive has no index at all.
  std::optional<std::string> index_name = "modrinth.index.json";
  // The other entries, in archive order after the index.
  std::vector<ZipItem> entries;

  explicit MrpackBuilder(const std::string& name = "Test Pack");

  // Appends to the index's `files`.
  MrpackBuilder& file(json::Value entry);
  // "overrides/{name}" and "client-overrides/{name}"; a name ending in "/"
  // makes a folder entry.
  MrpackBuilder& override_file(const std::string& name, std::string bytes);
  MrpackBuilder& client_override(const std::string& name, std::string bytes);
  // Any entry, with an optional Unix mode (see ZipItem).
  MrpackBuilder& entry(std::string name, std::string bytes,
                       std::optional<std::uint32_t> unix_mode = std::nullopt);

  // The index's text as it goes into the archive.
  std::string text() const;
  // The archive's bytes, or the archive written to `file` (returned).
  std::string bytes() const;
  std::filesystem::path write(const std::filesystem::path& file) const;
};

struct RealisticPackOptions {
  std::size_t file_count = 200;             // mods, resource packs and shader packs
  std::uint64_t download_bytes = 4 << 20;   // their total size
  std::uint64_t override_bytes = 64 << 10;  // the override files' total size
};

// A Fabric pack (kPackGameVersion, kPackFabricLoader) of `file_count` files
// under mods/, resourcepacks/ and shaderpacks/, each served from `service`'s
// CDN with sha1, sha512 and fileSize; some are "client": "unsupported" (one
// more has "client": "Unsupported", which is kept); one lists a refused
// address before its allowed one. Overrides: config files, options.txt,
// folder entries, one jar that replaces a downloaded one; client-overrides:
// options.txt again (it wins) and a client-only config file.
struct RealisticPack {
  MrpackBuilder builder;
  // What the game folder holds once installed: relative path → sha1 of its
  // bytes (downloads, then overrides, then client-overrides).
  std::map<std::string, std::string> expected;
  // Paths that must not be there: files of the index for which the client
  // is "unsupported", and an archive entry outside both override folders.
  std::vector<std::string> absent;
  // The downloads an install fetches, and their total size.
  std::size_t download_count = 0;
  std::uint64_t download_bytes = 0;
};
RealisticPack realistic_fabric_pack(ModrinthService& service,
                                    const RealisticPackOptions& options = {});

// Where a pack's files are served: `url_of` names a file's address, `put`
// serves its bytes there (files never put answer 404). The benchmarks serve
// from a folder in a process of their own.
struct PackFileHost {
  std::function<std::string(const std::string& name)> url_of;
  std::function<void(const std::string& name, std::string bytes)> put;
};
PackFileHost cdn_host(ModrinthService& service);  // under {cdn_base()}/data/pack/
RealisticPack realistic_fabric_pack(const PackFileHost& host,
                                    const RealisticPackOptions& options = {});

// What differs between `game_dir` and the pack's expectations, one line per
// fault ("missing mods/a.jar", "differs options.txt", "present mods/s.jar");
// empty when the install put everything right. Files beyond the pack's are
// not looked at.
std::vector<std::string> game_folder_faults(const RealisticPack& pack,
                                            const std::filesystem::path& game_dir);

// A pack an install must refuse, or (message empty) one it installs.
struct HostilePack {
  std::string name;  // a test name: letters, digits and "_"
  MrpackBuilder builder;
  // The whole error text expected; empty: the pack installs.
  std::string message;
  // For packs that install: a path under the game folder that must be a
  // plain file holding `plain_bytes` (the link entry).
  std::string plain_file;
  std::string plain_bytes;
};
// Every path a pack names is either in `files` (fetched from `service`'s
// CDN) or an override. Override refusals name the path after the
// "overrides/" prefix. The index over kMaxIndexBytes is built only when its
// case's builder is asked for its bytes.
std::vector<HostilePack> hostile_packs(ModrinthService& service);

// A CurseForge pack: a zip with manifest.json and overrides, no Modrinth
// index; its manifest's text alone.
std::string curseforge_zip();
std::string curseforge_manifest_text();

// One --endpoints file body pointing every game service at `mirror` and
// Modrinth's API and CDN at `service`.
std::string pack_endpoints_json(const GameMirror& mirror, const ModrinthService& service);

}  // namespace quarn::testing
