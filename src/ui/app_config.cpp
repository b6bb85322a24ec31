#include "ui/app_config.hpp"

#include "platform/known_folders.hpp"

namespace quarn {

namespace {

// The outside hosts the UI shows pictures from: Modrinth's CDN, the game
// vendor's launcher content, the game's skin textures and the cosmetics
// service.
constexpr std::string_view kImageOrigins[] = {
    "https://cdn.modrinth.com",
    "https://launchercontent.mojang.com",
    "https://textures.minecraft.net",
    "https://" QUARN_COSMETICS_HOST,
};

}  // namespace

ContentPolicy app_content_policy() {
  std::vector<std::string> images{"'self'", "data:", "blob:", "asset:"};
  for (auto o : kImageOrigins) images.emplace_back(o);
  // The bridge is a script message handler, not a fetch. The window's media
  // player cannot stream from the asset scheme, so the page reads a clip
  // from it (the same scope <video> could show) into a blob it then plays.
  // The page has no plugins, no <base> and no forms that post anywhere, so
  // those are closed rather than left to default-src.
  return {
      {"default-src", {"'self'"}},
      {"script-src", {"'self'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"font-src", {"'self'", "data:"}},
      {"img-src", std::move(images)},
      {"media-src", {"'self'", "asset:", "blob:"}},
      {"connect-src", {"'self'", "asset:"}},
      {"worker-src", {"'self'", "blob:"}},
      {"object-src", {"'none'"}},
      {"base-uri", {"'none'"}},
      {"form-action", {"'none'"}},
  };
}

Result<AppConfig> generated_context(const AssetSet& assets) {
  AppConfig c;
  c.identifier = kAppIdentifier;
  c.product_name = "Quarn";
  c.version = QUARN_VERSION;
  c.description = "Quarn \u2014 a fast, beautiful Minecraft launcher";
  c.policy = app_content_policy();
#ifdef QUARN_TEST_HOOKS
  c.window.devtools = true;
#endif
  // The scope starts with the app data folder; resolving it reads only the
  // environment.
  if (auto dir = app_data_dir()) c.asset_scope.push_back(*dir);
  c.assets = &assets;
  return c;
}

bool is_app_url(std::string_view url) {
  return url.starts_with(kAppOrigin) &&
         (url.size() == kAppOrigin.size() || url[kAppOrigin.size()] == '/');
}

bool opens_outside(std::string_view url) {
  return url.starts_with("https://") || url.starts_with("http://") || url.starts_with("mailto:");
}

}  // namespace quarn
