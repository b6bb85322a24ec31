#pragma once
// Skin and cape textures as data URLs, through a cache in the app data
// folder's "cache/textures" that is never refreshed: a texture address names
// one image for good.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

struct Fetching;

// Every "http://" in the address becomes "https://".
std::string https_texture_url(std::string_view url);

// cache/textures/{sha1 of the rewritten address}.png
std::filesystem::path texture_cache_file(const std::filesystem::path& data_dir,
                                         std::string_view rewritten_url);

// The texture's data URL from the cache, else downloaded and cached; nothing
// when the download fails. Every error is dropped. Blocks on the network.
std::optional<std::string> texture_data_url(const Fetching& core, std::string_view url);

}  // namespace quarn
