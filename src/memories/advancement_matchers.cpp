/*
 * Builds what is needed to recognise advancement announcements in chat and trace them to an
 * advancement. load_advancement_matchers picks the language from options.txt, feeds that
 * language's map and then the English one through build_advancement_patterns into one set, and
 * hands the set to the slot. The order matters: patterns are appended, while titles and
 * descriptions keep the first value stored for a key, so the player's language wins.
 */
#include "memories/advancement_matchers.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fs.hpp"

namespace quarn {

namespace {

constexpr std::array<std::pair<AdvancementFrame, std::string_view>, 3> kFormatKeys = {{
    {AdvancementFrame::Task, "chat.type.advancement.task"},
    {AdvancementFrame::Goal, "chat.type.advancement.goal"},
    {AdvancementFrame::Challenge, "chat.type.advancement.challenge"},
}};

// The two maps run in opposite directions. "advancements.story.mine_diamond.title" with the value
// "Diamonds!" stores "Diamonds!" -> "story.mine_diamond", whereas a description is stored under
// the id. Two advancements sharing a title keep only the first one added.
void add_entry(AdvancementMatchers& set, std::string_view key, const std::string& value) {
  constexpr std::string_view kAdvancements = "advancements.";
  constexpr std::string_view kTitle = ".title";
  constexpr std::string_view kDescription = ".description";
  if (!key.starts_with(kAdvancements)) return;
  std::string_view rest = key.substr(kAdvancements.size());
  if (rest.ends_with(kTitle)) {
    set.titles.try_emplace(value, rest.substr(0, rest.size() - kTitle.size()));
  } else if (rest.ends_with(kDescription)) {
    set.descriptions.try_emplace(std::string(rest.substr(0, rest.size() - kDescription.size())),
                                 value);
  }
}

}  // namespace

std::optional<ChatPattern> cut_chat_format(std::string_view format, AdvancementFrame frame) {
  // Starts with one piece and gains one per placeholder, so two arguments always mean three
  // pieces, some possibly empty: "%s has made the advancement %s" gives "", " has made the
  // advancement " and "".
  std::vector<std::string> pieces(1);
  std::vector<std::uint32_t> arguments;
  std::uint32_t sequential = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      pieces.back() += format[i];
      continue;
    }
    if (++i == format.size()) return std::nullopt;
    if (format[i] == '%') {
      pieces.back() += '%';
      continue;
    }
    if (format[i] == 's') {
      // Plain placeholders count by themselves, unaffected by numbered ones: "%2$s %s" gives the
      // arguments 2 and 1.
      arguments.push_back(++sequential);
      pieces.emplace_back();
      continue;
    }
    std::size_t digits_end = i;
    while (digits_end < format.size() && format[digits_end] >= '0' && format[digits_end] <= '9')
      ++digits_end;
    // Refuses a '%' without digits or without "$s" after them. At the end of the format substr
    // returns an empty view, so this is also refused.
    if (digits_end == i || format.substr(digits_end, 2) != "$s") return std::nullopt;
    std::uint32_t number = 0;
    auto [end, ec] = std::from_chars(format.data() + i, format.data() + digits_end, number);
    // Digits too large for 32 bits end up here.
    if (ec != std::errc{}) return std::nullopt;
    arguments.push_back(number);
    pieces.emplace_back();
    // Leaves i on the 's', and the loop's increment steps past it. For "%2$s" at the start,
    // digits_end is 2 and i becomes 3.
    i = digits_end + 1;
  }
  if (arguments.size() != 2) return std::nullopt;
  // The flag is true when the first placeholder shows argument 2, as in "%2$s by %1$s".
  return ChatPattern{std::move(pieces[0]), std::move(pieces[1]), std::move(pieces[2]),
                     arguments[0] == 2, frame};
}

void build_advancement_patterns(AdvancementMatchers& set, const LanguageMap& map) {
  if (map.empty()) return;
  for (const auto& [frame, key] : kFormatKeys) {
    auto format = map.find(std::string(key));
    if (format == map.end()) continue;
    if (auto pattern = cut_chat_format(format->second, frame))
      set.patterns.push_back(std::move(*pattern));
  }
  for (const auto& [key, value] : map) add_entry(set, key, value);
}

AdvancementMatchers advancement_chat_formats() {
  const LanguageMap formats = {
      {"chat.type.advancement.task", "%s has made the advancement %s"},
      {"chat.type.advancement.goal", "%s has reached the goal %s"},
      {"chat.type.advancement.challenge", "%s has completed the challenge %s"},
  };
  AdvancementMatchers set;
  build_advancement_patterns(set, formats);
  return set;
}

void load_advancement_matchers(const std::filesystem::path& assets,
                               std::shared_ptr<const GameSession> session,
                               std::shared_ptr<MatcherSlot> slot) {
  if (!session || !slot) return;
  try {
    auto options = read_file(session->game_dir / "options.txt");
    std::string language = options ? options_language(*options) : "en_us";
    const std::string index = session->asset_index.value_or("");
    AdvancementMatchers set;
    // English is loaded below in any case, so skipping it here avoids adding its patterns twice.
    if (language != "en_us") {
      if (auto map = load_language_file(session->client_jar, assets, index, language))
        build_advancement_patterns(set, *map);
    }
    if (auto english = load_language_file(session->client_jar, assets, index, "en_us")) {
      build_advancement_patterns(set, *english);
    } else {
      // Binding the loop to the patterns member keeps the temporary set alive until the loop ends.
      for (auto& p : advancement_chat_formats().patterns) set.patterns.push_back(std::move(p));
    }
    slot->fill(std::move(set));
  } catch (const std::exception&) {
    // Runs unattended beside the game: a failure leaves chat unmatched.
  }
}

}  // namespace quarn
