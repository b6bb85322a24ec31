#pragma once
// The application's configuration: one constant record, built once at start,
// that the shell is made from.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ui/content_policy.hpp"
#include "ui/web_assets.hpp"
#include "util/error.hpp"

namespace quarn {

// The origin of the embedded pages, and the scheme of local files.
inline constexpr std::string_view kAppScheme = "quarn";
inline constexpr std::string_view kAppOrigin = "quarn://localhost";
inline constexpr std::string_view kAppStartUrl = "quarn://localhost/";
inline constexpr std::string_view kAssetScheme = "asset";

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct WindowConfig {
  std::string label = "main";
  std::string title = "Quarn";
  std::string page = "index.html";
  int width = 1320;
  int height = 820;
  int min_width = 1000;
  int min_height = 660;
  bool centered = true;
  bool decorations = false;  // the page draws its own title bar
  bool shadow = true;
  bool resizable = true;
  Rgba background{7, 8, 13, 255};
  bool file_drop = true;
  bool zoom_hotkeys = false;
  bool private_browsing = false;
  bool devtools = false;
};

struct AppConfig {
  std::string identifier;
  std::string product_name;
  std::string version;
  std::string description;
  WindowConfig window;
  ContentPolicy policy;
  // The asset protocol's scope at start; the setup step widens it.
  std::vector<std::filesystem::path> asset_scope;
  const AssetSet* assets = nullptr;
};

// The policy applied to every page served, before its per-response
// completion.
ContentPolicy app_content_policy();

// Builds the configuration around the embedded web assets.
Result<AppConfig> generated_context(const AssetSet& assets);

// True for addresses of the app's own pages.
bool is_app_url(std::string_view url);
// True for addresses that belong to the desktop's handlers (web links, mail).
bool opens_outside(std::string_view url);

}  // namespace quarn
