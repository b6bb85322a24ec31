// Defaults and range rules of the settings record.

#include "state/settings.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/system_memory.hpp"

namespace quarn {

namespace {

std::uint64_t total_memory_mib() {
  return total_memory_bytes() / 1048576;
}

// max then min with the NaN rule of fmax/fmin: a NaN gives the lower bound.
float clamp_float(float v, float lo, float hi) {
  return std::fmin(std::fmax(v, lo), hi);
}

// The comparison is exact, so a value in another letter case, such as "Dark", counts as unknown.
bool one_of(const std::string& v, std::initializer_list<std::string_view> allowed) {
  return std::find(allowed.begin(), allowed.end(), v) != allowed.end();
}

// Half the memory, kept within 1024..cap, in whole steps of 512.
std::uint32_t half_memory_mb(std::uint64_t total_mib, std::uint64_t cap) {
  std::uint64_t half = std::clamp<std::uint64_t>(total_mib / 2, 1024, cap);
  // Integer division rounds down to a step: 5000 MiB halves to 2500, which holds 4 steps and gives
  // 2048. The lower bound and both callers' caps are multiples of 512, so rounding never leaves
  // the range. An unknown total of 0 gives 1024.
  return static_cast<std::uint32_t>(half / 512 * 512);
}

}  // namespace

std::uint32_t memory_default_mb(std::uint64_t total_mib) {
  return half_memory_mb(total_mib, 3072);
}

std::uint32_t memory_modded_mb(std::uint64_t total_mib) {
  return half_memory_mb(total_mib, 6144);
}

std::uint32_t memory_bound_mb(std::uint64_t total_mib) {
  // The comparison comes first because an unsigned subtraction below 1024 would wrap to a huge
  // number. A total of 8192 gives 7168, while 1500 leaves 476 and is raised to 1024 below.
  std::uint64_t bound = total_mib >= 1024 ? total_mib - 1024 : 0;
  // The upper limit keeps the cast to 32 bits from dropping high bits.
  bound = std::clamp<std::uint64_t>(bound, 1024, std::numeric_limits<std::uint32_t>::max());
  return static_cast<std::uint32_t>(bound);
}

Settings default_settings() {
  return default_settings_for(total_memory_mib());
}

Settings default_settings_for(std::uint64_t total_mib) {
  Settings s;
  // Only this default depends on the machine; the others are the record's own initializers.
  s.default_memory_mb = memory_default_mb(total_mib);
  return s;
}

Settings sanitize_settings(Settings s) {
  return sanitize_settings_for(std::move(s), total_memory_mib());
}

Settings sanitize_settings_for(Settings s, std::uint64_t total_mib) {
  s.glass_intensity = clamp_float(s.glass_intensity, 0.0f, 1.0f);
  s.blur = std::min<std::uint32_t>(s.blur, 60);
  s.background.dim = clamp_float(s.background.dim, 0.0f, 0.9f);
  s.transparency = clamp_float(s.transparency, 0.15f, 0.95f);
  s.ui_scale = clamp_float(s.ui_scale, 0.8f, 1.4f);

  s.download_concurrency =
      s.download_concurrency == 0 ? 1 : std::min<std::uint32_t>(s.download_concurrency, 64);

  // The floor here is 512, lower than the computed default's 1024, so a smaller choice such as 600
  // is kept. The bound is at least 1024, so it never falls below the floor.
  s.default_memory_mb =
      s.default_memory_mb < 512 ? 512 : std::min(s.default_memory_mb, memory_bound_mb(total_mib));

  // Lengths go up to the next of the three allowed values, and anything above 20 becomes 30: 11
  // gives 20, 45 gives 30.
  s.clip_seconds = s.clip_seconds <= 10 ? 10 : s.clip_seconds <= 20 ? 20 : 30;
  if (!one_of(s.clip_quality, {"1080p", "720p"})) s.clip_quality = "720p";
  s.clips_max_mb = std::clamp<std::uint32_t>(s.clips_max_mb, 512, 102400);

  // Unknown words in these three fields fall back to the same values that the record starts with.
  if (!one_of(s.theme, {"system", "light", "dark"})) s.theme = "dark";
  if (!one_of(s.motion, {"off", "reduced", "full"})) s.motion = "full";
  if (!one_of(s.on_game_launch, {"minimize", "keep", "hide"})) s.on_game_launch = "minimize";
  return s;
}

}  // namespace quarn
