// options.txt: the game's "key:value" lines, as the options page and the
// resource pack list read and change them.

#include <cstdint>

#include "packs/game_options.hpp"
#include "packs/options_file.hpp"
#include "support/check.hpp"
#include "support/scratch.hpp"
#include "util/json.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  using namespace quarn;
  auto text = fuzz::as_text(data, size);
  auto path = fuzz::scratch_file("options.txt", text);
  auto list = read_options_file(path);
  auto to_change = read_line_file_to_change(path, ':');
  // The lines written back read as the same pairs.
  if (to_change) {
    FUZZ_CHECK(*to_change == list);
    auto written = option_lines_text(list, ':');
    FUZZ_CHECK(parse_option_lines(written, ':') == list);
  }
  FUZZ_CHECK(json::parse_value(json::text_of(game_options(list))).has_value());
  auto packs = read_pack_list_option(list, "resourcePacks");
  auto packs_text = pack_list_text(packs);
  OptionList changed = list;
  set_option(changed, "resourcePacks", packs_text);
  FUZZ_CHECK(read_pack_list_option(changed, "resourcePacks") == packs);
  // Changing values through the page keeps every other line.
  json::TextMap values{{"lang", "en_us"}, {"fov", "0.5"}, {"resourcePacks", packs_text}};
  if (apply_game_options(changed, values)) {
    auto back = parse_option_lines(option_lines_text(changed, ':'), ':');
    FUZZ_CHECK(back.size() >= list.size());
  }
  return 0;
}
