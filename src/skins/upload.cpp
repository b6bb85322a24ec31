/*
 * Sends a saved skin to the game services as a multipart form and returns the profile view built
 * from the answer. The index entry and its image file are first gathered into one Upload, whose
 * two strings are then moved into the request's parts. Each failing step returns at once, so
 * nothing is sent unless the image passed its check and an account token was obtained.
 */
#include "skins/upload.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "auth/refresh.hpp"
#include "net/http_client.hpp"
#include "net/status_text.hpp"
#include "platform/fs.hpp"
#include "skins/skin_index.hpp"
#include "skins/skin_png.hpp"

namespace quarn {

namespace {

struct Upload {
  std::string model;
  std::string image;
};

Result<Upload> library_upload(const std::filesystem::path& data_dir, std::string_view id) {
  auto skins = load_skin_index(data_dir);
  auto entry =
      std::find_if(skins.begin(), skins.end(), [&](const SavedSkin& s) { return s.id == id; });
  if (entry == skins.end()) return fail(Error::msg("Skin not found"));
  auto file = skin_image_file(data_dir, entry->id);
  // The entry exists but its id yields no file path; the caller gets the same message as for an
  // unknown id.
  if (!file) return fail(Error::msg("Skin not found"));
  auto image = TRY(read_file(*file));
  TRY(check_skin_png(image));
  // The index was loaded into a local list that ends with this call, so the model can be moved out
  // of its entry.
  return Upload{std::move(entry->model), std::move(image)};
}

}  // namespace

Result<ProfileView> apply_library_skin(const Accounts& accounts, std::string_view id) {
  auto upload = TRY(library_upload(accounts.data_dir, id));
  auto access = TRY(require_account(accounts));
  auto req =
      HttpRequest::post(accounts.endpoints.minecraft_services.url("/minecraft/profile/skins"))
          .bearer(std::move(access.mc_token))
          .part({.name = "variant",
                 .data = std::move(upload.model),
                 .filename = std::nullopt,
                 .content_type = std::nullopt})
          .part({.name = "file",
                 .data = std::move(upload.image),
                 .filename = "skin.png",
                 .content_type = "image/png"});
  auto resp = TRY(accounts.client->send(req));
  // This test must come before the general one, which would otherwise answer a 429 with the plain
  // rejection message.
  if (resp.status == 429)
    return fail(Error::msg("Mojang is rate-limiting skin changes. Wait a minute and try again."));
  if (!resp.success())
    return fail(
        Error::msg(fmt::format("Mojang rejected the skin ({}).", status_text(resp.status))));
  auto profile = TRY(parse_mc_profile(resp));
  return profile_view(accounts, std::move(profile));
}

}  // namespace quarn
