/*
 * Turns service names and address text into request URLs. Endpoints::defaults fills in the real
 * addresses, and a JSON object of overrides can then replace them one by one: each key is looked
 * up in the endpoint_keys table, its text goes through parse_endpoint, and the result is stored
 * through the table's member pointer. That table is the sole link between key text and member, so
 * a member without a row cannot be overridden.
 */
#include "net/endpoints.hpp"

#include <fmt/format.h>

#include <charconv>

namespace quarn {

// Prefix and path are joined as they stand, with no slash put between them: prefix "/v2" and path
// "/search" give "/v2/search", while "search" would run into the prefix.
std::string Endpoint::url(std::string_view path) const {
  std::string out = fmt::format("{}://{}", scheme, host);
  if (port) out += fmt::format(":{}", *port);
  out += prefix;
  out += path;
  return out;
}

const std::vector<EndpointKey>& endpoint_keys() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  // The key texts are what override files are written in; changing one makes files that use it
  // fail as unknown.
  static const std::vector<EndpointKey> keys{
      {"msaLogin", &Endpoints::msa_login},
      {"xboxUserAuth", &Endpoints::xbox_user_auth},
      {"xsts", &Endpoints::xsts},
      {"minecraftServices", &Endpoints::minecraft_services},
      {"versionManifest", &Endpoints::version_manifest},
      {"launcherMeta", &Endpoints::launcher_meta},
      {"libraries", &Endpoints::libraries},
      {"resources", &Endpoints::resources},
      {"fabricMeta", &Endpoints::fabric_meta},
      {"quiltMeta", &Endpoints::quilt_meta},
      {"forgeFiles", &Endpoints::forge_files},
      {"neoforgeVersions", &Endpoints::neoforge_versions},
      {"forgeMaven", &Endpoints::forge_maven},
      {"neoforgeMaven", &Endpoints::neoforge_maven},
      {"cosmetics", &Endpoints::cosmetics},
      {"launcherContent", &Endpoints::launcher_content},
      {"modrinthApi", &Endpoints::modrinth_api},
      {"modrinthCdn", &Endpoints::modrinth_cdn},
      {"github", &Endpoints::github},
      {"githubRaw", &Endpoints::github_raw},
      {"gitlab", &Endpoints::gitlab},
      {"sessionServer", &Endpoints::session_server},
      {"optifine", &Endpoints::optifine},
      {"textures", &Endpoints::textures},
      {"updates", &Endpoints::updates},
  };
  return keys;
}

Endpoints Endpoints::defaults() {
  // The scheme stays "https" and the port unset from Endpoint's own initializers, so just hosts
  // and prefixes are given here.
  Endpoints e;
  e.msa_login.host = "login.microsoftonline.com";
  e.xbox_user_auth.host = "user.auth.xboxlive.com";
  e.xsts.host = "xsts.auth.xboxlive.com";
  e.minecraft_services.host = "api.minecraftservices.com";
  e.version_manifest.host = "piston-meta.mojang.com";
  e.launcher_meta.host = "launchermeta.mojang.com";
  e.libraries.host = "libraries.minecraft.net";
  e.resources.host = "resources.download.minecraft.net";
  e.fabric_meta.host = "meta.fabricmc.net";
  e.fabric_meta.prefix = "/v2";
  e.quilt_meta.host = "meta.quiltmc.org";
  e.quilt_meta.prefix = "/v3";
  e.forge_files.host = "files.minecraftforge.net";
  e.forge_files.prefix = "/net/minecraftforge/forge";
  // The NeoForge list and its Maven repository share a host but are separate members; overriding
  // one leaves the other at its default.
  e.neoforge_versions.host = "maven.neoforged.net";
  e.neoforge_versions.prefix = "/api/maven/versions/releases/net/neoforged/neoforge";
  e.forge_maven.host = "maven.minecraftforge.net";
  e.forge_maven.prefix = "/net/minecraftforge/forge";
  e.neoforge_maven.host = "maven.neoforged.net";
  e.neoforge_maven.prefix = "/releases/net/neoforged/neoforge";
  e.cosmetics.host = QUARN_COSMETICS_HOST;
  e.launcher_content.host = "launchercontent.mojang.com";
  e.modrinth_api.host = "api.modrinth.com";
  e.modrinth_api.prefix = "/v2";
  e.modrinth_cdn.host = "cdn.modrinth.com";
  e.github.host = "github.com";
  e.github_raw.host = "raw.githubusercontent.com";
  e.gitlab.host = "gitlab.com";
  e.session_server.host = "sessionserver.mojang.com";
  e.optifine.host = "optifine.net";
  e.textures.host = "textures.minecraft.net";
  e.updates.host = "updates.quarn.app";
  return e;
}

Status check_download_address(std::string_view url, const Endpoint& file_host,
                              std::string_view title) {
  if (url.starts_with("https://") || url.starts_with(file_host.base() + "/")) return ok();
  return fail(Error::msg(fmt::format("Refusing non-HTTPS download for {}", title)));
}

Result<Endpoint> parse_endpoint(std::string_view text) {
  auto bad = [&](std::string_view why) {
    return fail(Error::msg(fmt::format("Invalid endpoint address \"{}\": {}", text, why)));
  };
  Endpoint e;
  auto sep = text.find("://");
  if (sep == std::string_view::npos) return bad("expected scheme://host");
  e.scheme = std::string(text.substr(0, sep));
  if (e.scheme != "http" && e.scheme != "https") return bad("the scheme must be http or https");
  std::string_view rest = text.substr(sep + 3);
  std::string_view authority = rest.substr(0, rest.find('/'));
  std::string_view path = rest.substr(authority.size());
  if (authority.empty()) return bad("no host");
  std::string_view host = authority;
  // The last colon starts a port unless a "]" follows it: "[::1]" keeps its colons as part of the
  // host, and "[::1]:8080" yields port 8080.
  if (auto colon = authority.rfind(':');
      colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    std::string_view port = authority.substr(colon + 1);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops quietly at the first non-digit, so "80x" is caught by comparing the end
    // pointer. The unsigned value is wider than the stored port, so 65536 is refused here instead
    // of wrapping to 0.
    if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
      return bad("the port must be a number from 1 to 65535");
    e.port = static_cast<std::uint16_t>(value);
    host = authority.substr(0, colon);
  }
  // An authority such as ":8080" passes the earlier empty check and is left without a host once
  // its port is cut off.
  if (host.empty()) return bad("no host");
  e.host = std::string(host);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.find_first_of("?#") != std::string_view::npos)
    return bad("no query or fragment allowed");
  // Trailing slashes are gone by now, so "/v2/" is stored as "/v2" and "/" as "", as url() needs
  // with paths that bring their own slash.
  e.prefix = std::string(path);
  return e;
}

// Entries take effect as they are read, so on failure those before the bad one are already in `e`.
Status apply_endpoint_overrides(Endpoints& e, const json::Value& overrides) {
  if (!overrides.is_object())
    return fail(Error::msg("The endpoints file must hold a JSON object."));
  for (const auto& [key, value] : overrides.items()) {
    const EndpointKey* found = nullptr;
    for (const auto& k : endpoint_keys())
      if (key == k.key) found = &k;
    if (!found) return fail(Error::msg(fmt::format("Unknown endpoint key \"{}\".", key)));
    if (!value.is_string())
      return fail(Error::msg(fmt::format("The endpoint \"{}\" must be a text.", key)));
    auto parsed = TRY(parse_endpoint(value.get<std::string>()));
    e.*(found->member) = parsed;
  }
  return ok();
}

}  // namespace quarn
