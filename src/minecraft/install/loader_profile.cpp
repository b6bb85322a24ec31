/*
 * Fetches a Fabric or Quilt launch profile and reads it as a version document. The loader's name
 * picks the metadata endpoint, the two versions fill in the address, and the profile id names the
 * stored copy. Other loaders, and a core without an HTTP client, are refused before anything is
 * requested.
 */
#include "minecraft/install/loader_profile.hpp"

#include <fmt/format.h>

#include "minecraft/install/library_paths.hpp"
#include "net/http.hpp"
#include "net/url_encode.hpp"
#include "state/settings_store.hpp"
#include "util/paths.hpp"

namespace quarn {

std::string loader_profile_id(std::string_view loader, std::string_view loader_version,
                              std::string_view game_version) {
  return fmt::format("{}-loader-{}-{}", loader, loader_version, game_version);
}

Result<VersionJson> fetch_loader_profile(const Fetching& core, std::string_view loader,
                                         std::string_view game_version,
                                         std::string_view loader_version,
                                         const CancelFlag* cancel) {
  const Endpoint* base = nullptr;
  if (loader == "fabric") base = &core.endpoints.fabric_meta;
  if (loader == "quilt") base = &core.endpoints.quilt_meta;
  if (!base) return fail(Error::msg(fmt::format("{} has no launch profile API", loader)));
  if (!core.client) return fail(Error::http("no HTTP client"));
  std::string url = base->url(fmt::format("/versions/loader/{}/{}/profile/json",
                                          encode_path_segment(game_version),
                                          encode_path_segment(loader_version)));
  // The id puts the loader version before the game version, the reverse of the address above; both
  // are plain text, so a swap would still compile.
  std::string id = loader_profile_id(loader, loader_version, game_version);
  // The id becomes a folder name and a file name, and it holds the versions as given, not the
  // encoded forms used in the address.
  TRY(check_file_name(id));
  auto file = game_data_dir(core) / "versions" / id / (id + ".json");
  // The stored copy is replaced only by a profile that reads as one.
  return get_json_cached(*core.client, url, file, version_json_from_value, cancel);
}

}  // namespace quarn
