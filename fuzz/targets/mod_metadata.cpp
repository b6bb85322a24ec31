// What a mod jar says of itself: the input is the jar's bytes. An input that
// is no zip is taken as the metadata file itself, put in a jar under the name
// its first byte picks, so the readers of each format get text to chew on.

#include "content/mod_metadata.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "support/check.hpp"
#include "support/scratch.hpp"
#include "support/zip_bytes.hpp"

namespace {

constexpr const char* kMetadataNames[] = {"fabric.mod.json", "quilt.mod.json",
                                          "META-INF/neoforge.mods.toml", "META-INF/mods.toml"};

// A PNG header the icon check takes.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + std::string(16, '\0');

std::size_t longest_line(std::string_view text) {
  std::size_t longest = 0;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    longest = std::max(longest, end - at);
    at = end + 1;
  }
  return longest;
}

void check_toml_scan(std::string_view text) {
  for (const char* key : {"displayName", "version", "logoFile"}) {
    auto value = quarn::toml_string_value(text, key);
    if (!value) continue;
    // A value comes from one line (escapes only ever shorten it), and holds
    // a line break only where an escape wrote one.
    FUZZ_CHECK(value->size() <= longest_line(text));
    FUZZ_CHECK(value->find('\n') == std::string::npos || text.find('\\') != std::string::npos);
  }
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  using namespace quarn;
  auto input = fuzz::as_text(data, size);
  std::string jar;
  if (input.starts_with("PK")) {
    jar = std::string(input);
  } else if (!input.empty()) {
    std::string_view body = input.substr(1);
    check_toml_scan(body);
    jar = fuzz::zip_bytes({{kMetadataNames[data[0] % 4], std::string(body)},
                           {"icon.png", kPng},
                           {"assets/mod/icon.png", kPng}});
  }
  auto path = fuzz::scratch_file("mod.jar", jar);
  const auto data_dir = fuzz::scratch_dir() / "data";
  auto meta = read_mod_metadata(path, "0123456789abcdef0123456789abcdef01234567", data_dir);
  if (meta.local_icon) {
    FUZZ_CHECK(fuzz::lies_within(*meta.local_icon, data_dir / "cache" / "icons"));
  }
  return 0;
}
