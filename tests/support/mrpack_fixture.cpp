/*
 * Turns a JSON index and a list of zip entries into modpack archives, and pairs them with the
 * outcome an install is held to. MrpackBuilder only collects; text() and write() read its fields
 * when called, so a test can change them until then. realistic_fabric_pack() fills the builder and
 * the expected hashes in one pass, in the order downloads, overrides, client-overrides, and
 * game_folder_faults() later holds a game folder against those hashes. hostile_packs() pairs odd
 * archives with an exact error text or with a plain file that must result. Generated contents come
 * from fixed seeds, so they repeat from run to run.
 */
#include "support/mrpack_fixture.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "modpack/format.hpp"
#include "net/url_encode.hpp"
#include "support/modrinth_service.hpp"
#include "support/temp_dir.hpp"
#include "util/hash.hpp"

namespace quarn::testing {

namespace fs = std::filesystem;
using json::Value;

namespace {

// The Unix file type bits for a symbolic link (0120000) plus permissions 0777.
constexpr std::uint32_t kLinkMode = 0120777;

// Lower-level than sha1_hex(): OpenSSL fills a buffer sized for its largest digest and sets `n` to
// the bytes really written, 64 here, so only those are turned into hex.
std::string sha512_of(std::string_view bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out, &n, EVP_sha512(), nullptr) != 1)
    throw std::runtime_error("sha512 failed");
  return hex_encode(std::string_view(reinterpret_cast<const char*>(out), n));
}

// Deterministic content in 4 KiB blocks that alternate between noise (as the
// compressed entries of a jar are) and repetitive text (its manifests and
// configs), so archivers meet both.
std::string pack_bytes(std::uint64_t seed, std::size_t n) {
  static constexpr std::array<std::string_view, 4> kText = {
      "net/fabricmc/loader/api/ModInitializer.class\n",
      "{\"schemaVersion\": 1, \"environment\": \"*\"}\n",
      "assets/minecraft/textures/block/stone.png\n",
      "key.categories.inventory=Inventory\n",
  };
  std::string out(n, '\0');
  // The generator below can't leave a state of zero, so the added constant keeps seed 0 from
  // producing nothing but zeros.
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  // The inner loops advance `at`. For n = 5000, bytes 0 to 4095 are noise and 4096 to 4999 are
  // text; n = 0 gives an empty string.
  for (std::size_t at = 0; at < n;) {
    const std::size_t end = std::min(n, at + 4096);
    if ((at / 4096) % 2 == 0) {
      // 4096 is a multiple of 8, so a full block ends exactly at `end`. Only the last block can
      // overshoot: with n = 10 the second copy takes 2 bytes and `at` becomes 16, which also ends
      // the outer loop.
      for (; at < end; at += 8) {
        const std::uint64_t r = next();
        std::memcpy(out.data() + at, &r, std::min<std::size_t>(8, end - at));
      }
    } else {
      while (at < end) {
        const std::string_view line = kText[next() % kText.size()];
        // Cuts the last line at the block's end, so the next block starts on a multiple of 4096
        // and the noise/text choice stays right.
        const std::size_t take = std::min(line.size(), end - at);
        std::memcpy(out.data() + at, line.data(), take);
        at += take;
      }
    }
  }
  return out;
}

// A file that can't be opened gives an empty string, which equals no hash, so game_folder_faults()
// reports it as "differs".
std::string file_sha1(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  Sha1 sha;
  std::string buf(1 << 16, '\0');
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    // The last read usually comes up short and fails the stream, yet its bytes count; gcount()
    // says how many of the buffer are new.
    sha.update(std::string_view(buf.data(), static_cast<std::size_t>(in.gcount())));
  }
  return sha.hex();
}

// A file of the pack served by `service` under /data/pack/.
std::string serve(ModrinthService& service, const std::string& name, std::string bytes) {
  return service.serve_file("/data/pack/" + encode_path_segment(name), std::move(bytes));
}

// Only names the address and serves nothing. It must build the path exactly as serve() does, or
// the index would point at urls that answer 404.
std::string cdn_file_url(const ModrinthService& service, const std::string& name) {
  return service.cdn_base() + "/data/pack/" + encode_path_segment(name);
}

}  // namespace

// Hashes and size come from `bytes`, and `url` is never fetched here, so an entry may name an
// address that nothing serves.
Value mrpack_file(const std::string& path, std::string_view bytes, const std::string& url) {
  return Value{{"path", path},
               {"hashes", {{"sha1", sha1_hex(bytes)}, {"sha512", sha512_of(bytes)}}},
               {"downloads", Value::array({url})},
               {"fileSize", bytes.size()}};
}

MrpackBuilder::MrpackBuilder(const std::string& name)
    : index{{"formatVersion", 1},
            {"game", "minecraft"},
            {"versionId", "1.0.0"},
            {"name", name},
            {"summary", "A pack made by the tests."},
            {"files", Value::array()},
            {"dependencies",
             {{"minecraft", kPackGameVersion}, {"fabric-loader", kPackFabricLoader}}}} {}

// Changes `index` only, so it has no effect on the archive while `index_text` is set.
MrpackBuilder& MrpackBuilder::file(Value entry) {
  index["files"].push_back(std::move(entry));
  return *this;
}

MrpackBuilder& MrpackBuilder::override_file(const std::string& name, std::string bytes) {
  return entry("overrides/" + name, std::move(bytes));
}

MrpackBuilder& MrpackBuilder::client_override(const std::string& name, std::string bytes) {
  return entry("client-overrides/" + name, std::move(bytes));
}

// Names go in unchecked, "../x" included, and a repeated name becomes a second entry rather than
// replacing the first.
MrpackBuilder& MrpackBuilder::entry(std::string name, std::string bytes,
                                    std::optional<std::uint32_t> unix_mode) {
  entries.push_back({std::move(name), std::move(bytes), unix_mode});
  return *this;
}

std::string MrpackBuilder::text() const {
  std::string out = index_text ? *index_text : index.dump(2);
  if (index_padding > 0) {
    // The last brace closes the outer object, as those of nested objects come earlier: {"a": 1}
    // with a padding of 2 becomes {"a": 1  }. Without padding this step is skipped, so text with
    // no brace at all passes unchanged.
    const auto brace = out.rfind('}');
    if (brace == std::string::npos) throw std::logic_error("index padding needs an object");
    out.insert(brace, static_cast<std::size_t>(index_padding), ' ');
  }
  return out;
}

fs::path MrpackBuilder::write(const fs::path& file) const {
  std::vector<ZipItem> all;
  all.reserve(entries.size() + 1);
  // Without an index name text() isn't called, and `index`, `index_text` and the padding are all
  // ignored.
  if (index_name) all.push_back({*index_name, text(), std::nullopt});
  all.insert(all.end(), entries.begin(), entries.end());
  write_zip(file, all);
  return file;
}

// Each call builds the archive anew through write(), so both forms share one layout.
std::string MrpackBuilder::bytes() const {
  TempDir dir;
  return read_text(write(dir / "pack.mrpack"));
}

// Both functions hold `service` by reference, so it must outlive the returned host.
PackFileHost cdn_host(ModrinthService& service) {
  return {[&service](const std::string& name) { return cdn_file_url(service, name); },
          [&service](const std::string& name, std::string bytes) {
            serve(service, name, std::move(bytes));
          }};
}

RealisticPack realistic_fabric_pack(ModrinthService& service, const RealisticPackOptions& options) {
  return realistic_fabric_pack(cdn_host(service), options);
}

RealisticPack realistic_fabric_pack(const PackFileHost& host, const RealisticPackOptions& options) {
  RealisticPack pack;
  MrpackBuilder& b = pack.builder;
  b.index["name"] = "Realistic Fabric Pack";
  b.index["versionId"] = "2.3.0";

  // Three parts mods, one part resource and shader packs; packs are larger.
  const std::size_t n = options.file_count;
  // Integer division; the default 200 files give 150 mods, 30 resource packs and 20 shader packs.
  const std::size_t mods = n * 3 / 4;
  const std::size_t resource_packs = (n - mods) * 3 / 5;
  auto weight = [&](std::size_t i) -> std::uint64_t {
    // Spreads sizes without randomness: files 0, 1 and 2 weigh 1, 10 and 9. Packs other than mods
    // weigh three times as much, up to 30.
    const std::uint64_t w = 1 + (i * 7919) % 10;
    return i < mods ? w : w * 3;
  };
  std::uint64_t total_weight = 0;
  for (std::size_t i = 0; i < n; ++i) total_weight += weight(i);

  std::vector<std::string> paths;
  for (std::size_t i = 0; i < n; ++i) {
    std::string path;
    if (i < mods)
      path = fmt::format("mods/mod-{:03}-1.{}.jar", i, i % 4);
    else if (i < mods + resource_packs)
      path = fmt::format("resourcepacks/Pack {:03} x32.zip", i);
    else
      path = fmt::format("shaderpacks/shader-{:03}.zip", i);
    // By default the weights add up to 1650, so file 0 gets 4194304 * 1 / 1650 = 2542 bytes.
    // Multiplying first keeps the precision, and the floor of 1 rules out empty files.
    const auto size = std::max<std::uint64_t>(1, options.download_bytes * weight(i) / total_weight);
    std::string bytes = pack_bytes(i + 1, static_cast<std::size_t>(size));
    // The host sees bare file names without folders; the index `i` in each one keeps them apart.
    const std::string name = fs::path(path).filename().string();
    // Files 7, 32, 57 and so on among the mods: 6 of the default 200, leaving 194 downloads. They
    // still count in the weights, so `download_bytes` in the result falls below the option's
    // value.
    const bool server_only = i < mods && i % 25 == 7;
    Value entry = mrpack_file(path, bytes, host.url_of(name));
    if (server_only) {
      // Never served: fetching it fails the install.
      entry["env"] = {{"client", "unsupported"}, {"server", "required"}};
      pack.absent.push_back(path);
      b.file(std::move(entry));
      continue;
    }
    // These special cases hang on fixed positions, so a pack needs at least 14 files to contain
    // them all. None of the positions is a server-only one, which would have left the loop
    // already.
    if (i == 11) entry["env"] = {{"client", "Unsupported"}, {"server", "required"}};
    if (i == 12) entry["env"] = {{"client", "required"}, {"server", "unsupported"}};
    if (i == 13) entry["hashes"].erase("sha1");  // installed unchecked
    // The served address comes second, so the file arrives only if an install moves on past the
    // first.
    if (i == 3)
      entry["downloads"] =
          Value::array({"http://cdn.modrinth.com/data/pack/" + name, entry["downloads"][0]});
    // The hash and the size must be taken before `bytes` is moved into the host below.
    pack.expected[path] = sha1_hex(bytes);
    ++pack.download_count;
    pack.download_bytes += bytes.size();
    host.put(name, std::move(bytes));
    paths.push_back(path);
    b.file(std::move(entry));
  }

  const std::size_t configs = 20;
  // The default 64 KiB over 20 files gives 3276 bytes each, less than one block of pack_bytes(),
  // so these files are all noise.
  const std::uint64_t config_size = std::max<std::uint64_t>(16, options.override_bytes / configs);
  b.override_file("config/", "");
  for (std::size_t i = 0; i < configs; ++i) {
    const std::string name =
        i == 0 ? "config/sub/deep/nested.toml" : fmt::format("config/mod-{:03}.json", i);
    // Seeds from 1000 up stay clear of the downloads' seeds, 1 to file_count, as long as there are
    // fewer than 1000 files.
    std::string bytes = pack_bytes(1000 + i, static_cast<std::size_t>(config_size));
    pack.expected[name] = sha1_hex(bytes);
    b.override_file(name, std::move(bytes));
  }
  // `paths` holds only served files, so the replaced one is really downloaded first. Its expected
  // hash is overwritten, while the download count and size still include the original.
  const std::string replaced = paths.front();
  const std::string replacement = "a jar the pack's author patched by hand";
  pack.expected[replaced] = sha1_hex(replacement);
  b.override_file(replaced, replacement);
  // Not recorded as expected, because the client override of the same name further down has the
  // final say.
  b.override_file("options.txt", "renderDistance:8\nfov:0.0\n");
  // The length is given because the text holds zero bytes: 6 bytes before "servers" and 7 in it
  // make 13. Without it the string would end after the first byte.
  b.override_file("servers.dat", std::string("\x0a\x00\x00\x09\x00\x07servers", 13));
  pack.expected["servers.dat"] = sha1_hex(std::string("\x0a\x00\x00\x09\x00\x07servers", 13));
  b.entry("client-overrides/", "");
  const std::string options_txt = "renderDistance:12\nfov:0.0\nguiScale:2\n";
  pack.expected["options.txt"] = sha1_hex(options_txt);
  b.client_override("options.txt", options_txt);
  b.client_override("config/client-only.toml", "[hud]\nshow = true\n");
  pack.expected["config/client-only.toml"] = sha1_hex("[hud]\nshow = true\n");
  b.entry("README.md", "Not part of the game folder.\n");
  pack.absent.push_back("README.md");
  return pack;
}

std::vector<std::string> game_folder_faults(const RealisticPack& pack, const fs::path& game_dir) {
  std::vector<std::string> faults;
  for (const auto& [path, sha1] : pack.expected) {
    std::error_code ec;
    const fs::path file = game_dir / path;
    // symlink_status() doesn't follow links, so a link standing where a file belongs counts as
    // missing even if its target has the right bytes.
    if (!fs::is_regular_file(fs::symlink_status(file, ec)))
      faults.push_back("missing " + path);
    else if (file_sha1(file) != sha1)
      faults.push_back("differs " + path);
  }
  for (const auto& path : pack.absent) {
    std::error_code ec;
    // Not following links here means that even a dangling link counts as present.
    if (fs::exists(fs::symlink_status(game_dir / path, ec))) faults.push_back("present " + path);
  }
  return faults;
}

std::vector<HostilePack> hostile_packs(ModrinthService& service) {
  std::vector<HostilePack> out;
  auto refused = [](std::string_view name) {
    // A drive letter or a leading double backslash makes a path "absolute"; "/abs" is reported as
    // "unsafe", like "../x".
    const bool absolute = (name.size() >= 3 && name[1] == ':') || name.starts_with("\\\\");
    return fmt::format("Refusing {} path in archive: {}", absolute ? "absolute" : "unsafe", name);
  };
  struct Named {
    const char* test;
    const char* path;
  };
  // The first six point outside the game folder; the `game_folder_` ones resolve to the folder
  // itself, where no file can be written.
  static constexpr std::array<Named, 10> kPaths = {{
      {"parent", "../x"},
      {"climb", "mods/../../x"},
      {"backslash_parent", "..\\x"},
      {"absolute", "/abs"},
      {"drive", "C:\\x"},
      {"share", "\\\\srv\\s\\x"},
      {"game_folder_empty", ""},
      {"game_folder_dot", "."},
      {"game_folder_dot_slash", "./"},
      {"game_folder_dot_dot", "mods/.."},
  }};
  for (std::size_t i = 0; i < kPaths.size(); ++i) {
    const auto& [test, path] = kPaths[i];
    const std::string bytes = fmt::format("escaped file {}", i);
    HostilePack p{fmt::format("files_{}", test), MrpackBuilder{}, refused(path), {}, {}};
    // The file is served and its hashes match, so the path is the only reason left to refuse the
    // pack.
    p.builder.file(
        mrpack_file(path, bytes, serve(service, fmt::format("hostile-{}.jar", i), bytes)));
    out.push_back(std::move(p));
    // A name ending in "/" is a folder entry, which the install ignores.
    const std::string_view name(path);
    // Skips "" and "./", leaving eight paths that each give two more packs, one per override
    // folder.
    if (name.empty() || name.ends_with('/')) continue;
    for (const char* prefix : {"overrides/", "client-overrides/"}) {
      // The folder's hyphen can't appear in a test name, hence the spelled-out prefixes.
      // "overrides/../x" becomes the case "overrides_parent", whose message names just "../x".
      HostilePack o{
          fmt::format("{}{}", prefix[0] == 'o' ? "overrides_" : "client_overrides_", test),
          MrpackBuilder{},
          refused(path),
          {},
          {}};
      o.builder.entry(std::string(prefix) + path, bytes);
      out.push_back(std::move(o));
    }
  }

  // A zip stores a link's target as the entry's content, so the installed file must hold the text
  // "/etc/hostname" itself, not what that path contains on the machine.
  HostilePack link{"link_entry", MrpackBuilder{}, "", "mods/link.jar", "/etc/hostname"};
  link.builder.entry("overrides/mods/link.jar", "/etc/hostname", kLinkMode);
  out.push_back(std::move(link));

  HostilePack big{"index_over_cap",
                  MrpackBuilder{},
                  "The modpack's modrinth.index.json is larger than 64 MiB, which no real pack "
                  "needs.",
                  {},
                  {}};
  // The padding alone equals the limit, and the index's own text takes it over.
  big.builder.index_padding = kMaxIndexBytes;
  out.push_back(std::move(big));

  HostilePack host{"refused_host",
                   MrpackBuilder{},
                   "mods/elsewhere.jar comes from a download source that isn't allowed.",
                   {},
                   {}};
  // Nothing serves this address; "x" only supplies hashes and a size, so the refusal has to come
  // from the address.
  host.builder.file(mrpack_file("mods/elsewhere.jar", "x", "https://example.com/elsewhere.jar"));
  out.push_back(std::move(host));

  HostilePack game{"other_game",
                   MrpackBuilder{},
                   "This modpack is for 'minecraft-bedrock', not Minecraft.",
                   {},
                   {}};
  game.builder.index["game"] = "minecraft-bedrock";
  out.push_back(std::move(game));

  HostilePack version{"no_minecraft_dependency",
                      MrpackBuilder{},
                      "The modpack doesn't say which Minecraft version it needs.",
                      {},
                      {}};
  // The fabric-loader dependency stays, so the object is neither missing nor empty.
  version.builder.index["dependencies"].erase("minecraft");
  out.push_back(std::move(version));

  const std::string positional_bytes = "a jar named by a positional index";
  const std::string positional_url = serve(service, "positional.jar", positional_bytes);
  HostilePack positional{"positional_form", MrpackBuilder{}, "", "mods/positional.jar",
                         positional_bytes};
  {
    const Value file = mrpack_file("mods/positional.jar", positional_bytes, positional_url);
    // The same fields as the usual index, given by position instead of by key, with null for the
    // summary and for the file's absent env. Hashes and dependencies remain objects. This form
    // must install.
    const Value index = Value::array(
        {1, "minecraft", "1.0.0", "Positional Pack", nullptr,
         Value::array({Value::array(
             {file["path"], file["hashes"], nullptr, file["downloads"], file["fileSize"]})}),
         Value{{"minecraft", kPackGameVersion}, {"fabric-loader", kPackFabricLoader}}});
    positional.builder.index_text = index.dump(2);
  }
  out.push_back(std::move(positional));

  // The expected column depends on this exact text: `head` is 59 characters long, and the closing
  // quote of the second "name" falls on column 79. Any edit here moves it.
  const std::string head = R"({"formatVersion": 1, "game": "minecraft", "versionId": "1",)";
  const std::string tail = R"( "files": [], "dependencies": {"minecraft": "1.20.1"}})";
  HostilePack repeated{"repeated_key",
                       MrpackBuilder{},
                       "Unexpected data: duplicate field `name` at line 1 column 79",
                       {},
                       {}};
  repeated.builder.index_text = head + R"( "name": "A", "name": "B",)" + tail;
  out.push_back(std::move(repeated));

  HostilePack trailing{"trailing_text",
                       MrpackBuilder{},
                       "Unexpected data: trailing characters at line 2 column 1",
                       {},
                       {}};
  trailing.builder.index_text = head + R"( "name": "A",)" + tail + "\nx";
  out.push_back(std::move(trailing));

  HostilePack sub{"index_in_sub_folder",
                  MrpackBuilder{},
                  "This isn't a Modrinth modpack (modrinth.index.json is missing).",
                  {},
                  {}};
  // A valid index in the wrong place must get the same answer as no index at all.
  sub.builder.index_name = "pack/modrinth.index.json";
  out.push_back(std::move(sub));

  HostilePack cf{"curseforge",
                 MrpackBuilder{},
                 "This isn't a Modrinth modpack (modrinth.index.json is missing).",
                 {},
                 {}};
  // Drops the index, so the archive holds only the manifest and one override.
  cf.builder.index_name.reset();
  cf.builder.entry("manifest.json", curseforge_manifest_text());
  cf.builder.override_file("options.txt", "fov:0.0\n");
  out.push_back(std::move(cf));
  return out;
}

std::string curseforge_manifest_text() {
  return Value{{"minecraft",
                {{"version", kPackGameVersion},
                 {"modLoaders", Value::array({{{"id", "fabric-0.14.22"}, {"primary", true}}})}}},
               {"manifestType", "minecraftModpack"},
               {"manifestVersion", 1},
               {"name", "CurseForge Pack"},
               {"version", "1.0"},
               {"author", "tests"},
               {"files", Value::array({{{"projectID", 1}, {"fileID", 2}, {"required", true}}})},
               {"overrides", "overrides"}}
      .dump(2);
}

std::string curseforge_zip() {
  return make_zip({{"manifest.json", curseforge_manifest_text()}, {"overrides/options.txt", "x"}});
}

std::string pack_endpoints_json(const GameMirror& mirror, const ModrinthService& service) {
  Value merged = Value::parse(mirror.endpoints_json());
  const Value modrinth = Value::parse(service.endpoints_json());
  // Keys from `service` replace equal ones from `mirror`; the mirror's other keys stay as they
  // are.
  merged.update(modrinth);
  return merged.dump();
}

}  // namespace quarn::testing
