#include "platform/graphics.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace quarn {

namespace {

bool told_to_draw_in_software() {
  const char* always = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (always && *always && std::string_view(always) != "0" && std::string_view(always) != "false")
    return true;
  const char* driver = std::getenv("GALLIUM_DRIVER");
  if (!driver) return false;
  const std::string_view name = driver;
  return name == "llvmpipe" || name == "softpipe" || name == "swr";
}

}  // namespace

bool gpu_rendering_available() {
  if (told_to_draw_in_software()) return false;
  // Mesa and WebKit draw on a DRM render node; without one that opens, all
  // they have is the software rasteriser.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) == 0 && ::access(entry.path().c_str(), R_OK | W_OK) == 0)
      return true;
  }
  return false;
}

}  // namespace quarn
