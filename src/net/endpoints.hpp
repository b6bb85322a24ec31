#pragma once
// Base addresses of every outside service the program talks to. The defaults
// are the real services; tests and the headless runner may point any of them
// at a loopback server. The shipped window has no way to change them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct Endpoint {
  std::string scheme = "https";
  std::string host;
  std::optional<std::uint16_t> port;
  std::string prefix;  // "" or "/a/b": no trailing "/"

  // scheme://host[:port]prefix + path (path starts with "/").
  std::string url(std::string_view path = "") const;
  std::string base() const { return url(); }
  bool operator==(const Endpoint&) const = default;
};

// One member per outside service, each with a camelCase key in the table of
// endpoints.cpp; every subsystem that talks to a service adds its member, its
// key and its real address there.
struct Endpoints {
  // Sign-in: the Microsoft identity platform, Xbox Live user authentication,
  // XSTS, and the game services (login, profile, skins).
  Endpoint msa_login;
  Endpoint xbox_user_auth;
  Endpoint xsts;
  Endpoint minecraft_services;

  // Game versions: the version manifest, the launcher metadata (Java
  // runtime index), the library repository root, the asset object host, and
  // the Fabric (v2) and Quilt (v3) metadata services.
  Endpoint version_manifest;
  Endpoint launcher_meta;
  Endpoint libraries;
  Endpoint resources;
  Endpoint fabric_meta;
  Endpoint quilt_meta;

  // Mod loaders: the Forge files service (version map, promotions), the
  // NeoForge versions list, and the Forge and NeoForge Maven repositories
  // the installers come from.
  Endpoint forge_files;
  Endpoint neoforge_versions;
  Endpoint forge_maven;
  Endpoint neoforge_maven;

  // Quarn's cosmetics service.
  Endpoint cosmetics;
  Endpoint launcher_content;  // the game vendor's patch notes
  Endpoint modrinth_api;      // Modrinth's API, version 2 (its prefix is "/v2")
  Endpoint modrinth_cdn;      // the origin Modrinth's files come from
  // Beside Modrinth's CDN, the hosts a modpack's files may come from.
  Endpoint github;
  Endpoint github_raw;
  Endpoint gitlab;

  // Skins and capes: the game vendor's session server (player profiles,
  // joins), OptiFine's cape service and editor, and the host of the game's
  // skin textures, the one host a skin link may name over plain http.
  Endpoint session_server;
  Endpoint optifine;
  Endpoint textures;

  // Quarn's own update feed and the origin its files may come from over
  // plain http (a loopback server in tests; https by default).
  Endpoint updates;

  static Endpoints defaults();
};

struct EndpointKey {
  const char* key;
  Endpoint Endpoints::*member;
};
const std::vector<EndpointKey>& endpoint_keys();

// Files Quarn downloads on Modrinth's word come over HTTPS; a plain address
// passes only under the file host the endpoints name (a loopback host in
// tests; https by default). Fails with "Refusing non-HTTPS download for
// {title}".
Status check_download_address(std::string_view url, const Endpoint& file_host,
                              std::string_view title);

// Parses "scheme://host[:port][/prefix]".
Result<Endpoint> parse_endpoint(std::string_view text);
// Applies a JSON object of overrides; an unknown key or a bad address is an error.
Status apply_endpoint_overrides(Endpoints& e, const json::Value& overrides);

}  // namespace quarn
