/*
 * Turns two sorts of game text into plain values, using only its arguments. A JSON moment line
 * needs its id and kind; an optional member of the wrong type counts as absent instead of failing
 * the line. A chat message is tried against the patterns in order, and the first shape that fits
 * is split into title and player before the title is looked up in the tables.
 */
#include "minecraft/launch/moment_lines.hpp"

#include <algorithm>
#include <cstdint>

#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

std::optional<std::string> text_member(const json::Value& v, const char* key) {
  auto it = v.find(key);
  if (it == v.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::int64_t int_member(const json::Value& v, const char* key) {
  auto it = v.find(key);
  if (it == v.end()) return 0;
  if (it->is_number_unsigned()) {
    auto u = it->get<std::uint64_t>();
    // The check comes before the cast: 9223372036854775808, one above INT64_MAX, gives 0 where the
    // cast would turn it negative.
    return u > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(u);
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return 0;
}

// The character just before a name decides whether the name stands alone:
// letters and digits of any script, and '_', run on into it.
bool is_name_char(std::string_view before) {
  char32_t c = last_char(before);
  return c == U'_' || is_unicode_alnum(c);
}

// "<Alex> …": what another player typed, which may read like an
// announcement.
bool is_player_chat(std::string_view chat) {
  if (!chat.starts_with('<')) return false;
  auto close = chat.find('>');
  // At least one character must stand between the brackets and a space after them: "<Alex> hi" has
  // close = 5 and counts, "<> hi" has close = 1 and does not.
  return close != std::string_view::npos && close > 1 && chat.substr(close + 1).starts_with(' ');
}

struct Split {
  std::string name;
  std::string player;
};

// Cuts off prefix and suffix, then splits at the separator. With both empty and the separator "
// has made the advancement ", the text "Alex has made the advancement [Stone Age]" gives i = 4,
// and so the name "Stone Age" and the player "Alex".
std::optional<Split> match_shape(const ChatPattern& p, std::string_view c) {
  if (!c.starts_with(p.prefix)) return std::nullopt;
  std::string_view rest = c.substr(p.prefix.size());
  if (!rest.ends_with(p.suffix)) return std::nullopt;
  std::string_view m = rest.substr(0, rest.size() - p.suffix.size());
  if (p.separator.empty()) return std::nullopt;
  // A title or player text may contain the separator too, so when the brackets don't fit at one
  // place the next is tried.
  for (std::size_t i = m.find(p.separator); i != std::string_view::npos;
       i = m.find(p.separator, i + 1)) {
    std::string_view before = m.substr(0, i);
    std::string_view after = m.substr(i + p.separator.size());
    if (p.advancement_first) {
      // With two bytes or more the brackets are separate characters, and size() - 2 can't wrap
      // around.
      if (i >= 2 && m.starts_with('[') && before.ends_with(']')) {
        std::string_view name = before.substr(1, before.size() - 2);
        std::string_view player = trim_unicode_ws(after);
        if (!name.empty() && !player.empty()) return Split{std::string(name), std::string(player)};
      }
    } else {
      if (after.size() >= 2 && after.starts_with('[') && m.ends_with(']')) {
        std::string_view name = after.substr(1, after.size() - 2);
        std::string_view player = trim_unicode_ws(before);
        if (!name.empty() && !player.empty()) return Split{std::string(name), std::string(player)};
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<MomentLine> read_moment_line(std::string_view json_text) {
  auto parsed = json::parse_value(trim_unicode_ws(json_text));
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json::Value& m = *parsed;
  auto id = text_member(m, "id");
  auto kind = text_member(m, "kind");
  if (!id || !kind) return std::nullopt;
  MomentLine line;
  line.id = std::move(*id);
  line.kind = std::move(*kind);
  line.name = text_member(m, "name");
  line.title = text_member(m, "title");
  line.description = text_member(m, "description");
  const auto frame = text_member(m, "frame");
  line.frame = frame == "goal"        ? AdvancementFrame::Goal
               : frame == "challenge" ? AdvancementFrame::Challenge
                                      : AdvancementFrame::Task;
  if (auto dim = text_member(m, "dimension"))
    line.spot = Spot{*dim,
                     text_member(m, "biome"),
                     text_member(m, "biomeName"),
                     int_member(m, "x"),
                     int_member(m, "y"),
                     int_member(m, "z")};
  return line;
}

std::string advancement_key(std::string_view id) {
  std::string key(id);
  // The prefix is 10 bytes long: "minecraft:story/mine_stone" becomes "story.mine_stone". Another
  // namespace stays in the key.
  if (key.starts_with("minecraft:")) key.erase(0, 10);
  std::replace(key.begin(), key.end(), '/', '.');
  return key;
}

std::optional<ChatAdvancement> match_chat_advancement(const AdvancementMatchers& matchers,
                                                      std::string_view player_name,
                                                      std::string_view chat) {
  if (is_player_chat(chat)) return std::nullopt;
  for (const auto& p : matchers.patterns) {
    auto split = match_shape(p, chat);
    if (!split) continue;
    std::string_view player = split->player;
    // Ends the search instead of trying the next pattern: the shape is settled, the message is
    // just about someone else.
    if (!player.ends_with(player_name)) return std::nullopt;
    // Other text may stand before the name if it doesn't run into it: for "Alex", "[VIP] Alex"
    // passes and "MaxAlex" doesn't.
    if (player.size() > player_name.size() &&
        is_name_char(player.substr(0, player.size() - player_name.size())))
      return std::nullopt;
    ChatAdvancement found;
    found.frame = p.frame;
    found.name = std::move(split->name);
    // A title missing from the table still counts as an advancement, with no id or description.
    if (auto t = matchers.titles.find(found.name); t != matchers.titles.end()) {
      found.id = t->second;
      if (auto d = matchers.descriptions.find(*found.id); d != matchers.descriptions.end())
        found.description = d->second;
    }
    return found;
  }
  return std::nullopt;
}

}  // namespace quarn
