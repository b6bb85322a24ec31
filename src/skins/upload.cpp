#include "skins/upload.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "auth/refresh.hpp"
#include "net/http_client.hpp"
#include "net/status_text.hpp"
#include "platform/fs.hpp"
#include "skins/skin_index.hpp"
#include "skins/skin_png.hpp"
#include "state/app_state.hpp"

namespace quarn {

namespace {

struct Upload {
  std::string model;
  std::string image;
};

Result<Upload> library_upload(const AppState& state, std::string_view id) {
  auto skins = load_skin_index(state.data_dir);
  auto entry =
      std::find_if(skins.begin(), skins.end(), [&](const SavedSkin& s) { return s.id == id; });
  if (entry == skins.end()) return fail(Error::msg("Skin not found"));
  auto file = skin_image_file(state.data_dir, entry->id);
  if (!file) return fail(Error::msg("Skin not found"));
  auto image = TRY(read_file(*file));
  TRY(check_skin_png(image));
  return Upload{std::move(entry->model), std::move(image)};
}

}  // namespace

Result<ProfileView> apply_library_skin(AppState& state, std::string_view id) {
  auto upload = TRY(library_upload(state, id));
  auto access = TRY(require_account(state));
  auto req = HttpRequest::post(state.endpoints.minecraft_services.url("/minecraft/profile/skins"))
                 .bearer(std::move(access.mc_token))
                 .part({.name = "variant",
                        .data = std::move(upload.model),
                        .filename = std::nullopt,
                        .content_type = std::nullopt})
                 .part({.name = "file",
                        .data = std::move(upload.image),
                        .filename = "skin.png",
                        .content_type = "image/png"});
  auto resp = TRY(state.client->send(req));
  if (resp.status == 429)
    return fail(Error::msg("Mojang is rate-limiting skin changes. Wait a minute and try again."));
  if (!resp.success())
    return fail(
        Error::msg(fmt::format("Mojang rejected the skin ({}).", status_text(resp.status))));
  auto profile = TRY(parse_mc_profile(resp));
  return profile_view(state, std::move(profile));
}

}  // namespace quarn
