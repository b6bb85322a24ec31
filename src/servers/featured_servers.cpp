/*
 * Supplies the featured servers as rows of string views, either from the built-in constant table
 * or from a FeaturedTable parsed out of JSON. A parsed table keeps its strings in texts_ and a
 * parallel list of views into them, which point() builds once the strings are in place. Whoever
 * holds rows of a parsed table depends on that table staying alive, while the built-in rows last
 * for the whole run.
 */
#include "servers/featured_servers.hpp"

#include <fmt/format.h>

#include <array>

#include "util/json.hpp"

namespace quarn {

namespace {

constexpr std::array kFeatured{
    FeaturedServer{"hypixel", "Hypixel", "mc.hypixel.net", "Minigames",
                   "The biggest Java network: Bed Wars, SkyBlock, SkyWars, Duels and more."},
    FeaturedServer{"mccisland", "MCC Island", "play.mccisland.net", "Minigames",
                   "Polished party games from the creators of MC Championship."},
    FeaturedServer{"cubecraft", "CubeCraft", "play.cubecraft.net", "Minigames",
                   "EggWars, SkyWars, Parkour and Block Wars for Java and Bedrock."},
    FeaturedServer{"wynncraft", "Wynncraft", "play.wynncraft.com", "RPG",
                   "A full MMORPG with quests, dungeons, raids and classes."},
    FeaturedServer{"originrealms", "Origin Realms", "play.originrealms.com", "Adventure",
                   "Survival adventure with custom creatures, items and worlds."},
    FeaturedServer{"manacube", "ManaCube", "play.manacube.com", "Survival",
                   "Skyblock, Parkour, Survival and Prison on one network."},
    FeaturedServer{"complex", "Complex Gaming", "mc-complex.com", "Survival",
                   "Pixelmon, Towny, Factions, Skyblock and Prison."},
    FeaturedServer{"pika", "PikaNetwork", "play.pika-network.net", "Minigames",
                   "Bed Wars, practice PvP, Skyblock and survival modes."},
    FeaturedServer{"lifesteal", "Lifesteal", "lifesteal.net", "Survival",
                   "SMP where every kill steals a heart from your opponent."},
    FeaturedServer{"purpleprison", "Purple Prison", "purpleprison.net", "Prison",
                   "Mine, rank up and trade in one of the longest-running prisons."},
    FeaturedServer{"minemen", "Minemen Club", "minemen.club", "PvP",
                   "Competitive practice PvP with ranked ladders."},
    FeaturedServer{"hoplite", "Hoplite", "hoplite.gg", "PvP",
                   "Battle royale with kits, classes and seasonal ranks."},
    FeaturedServer{"minehut", "Minehut", "minehut.com", "Community",
                   "A lobby for thousands of free player-run servers."},
    FeaturedServer{"2b2t", "2b2t", "2b2t.org", "Anarchy",
                   "The oldest anarchy server: no rules, since 2010."},
};

}  // namespace

std::span<const FeaturedServer> featured_servers() {
  return kFeatured;
}

Result<FeaturedTable> FeaturedTable::parse(std::string_view text) {
  auto value = TRY(json::parse_value(text));
  if (!value.is_array()) return fail(Error::json("The featured servers must be a JSON array."));
  // The order is that of FeaturedServer's fields, because point() fills them by index; a key moved
  // here would put its text in the wrong field.
  static constexpr std::array<const char*, 5> kKeys{"id", "name", "address", "category",
                                                    "description"};
  FeaturedTable table;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const json::Value& row = value[i];
    std::array<std::string, 5> texts;
    for (std::size_t k = 0; k < kKeys.size(); ++k) {
      // The object test comes first so that no key is looked up in a row of another type. The
      // error counts rows from 1, so a fault in value[0] names server 1.
      if (!row.is_object() || !row.contains(kKeys[k]) || !row[kKeys[k]].is_string())
        return fail(
            Error::json(fmt::format("Featured server {} has no text \"{}\".", i + 1, kKeys[k])));
      texts[k] = row[kKeys[k]].get<std::string>();
    }
    table.texts_.push_back(std::move(texts));
  }
  // Only now, with the last row added: growing texts_ moves its strings, and a short string may
  // keep its characters inside the string object, so earlier views would dangle.
  table.point();
  return table;
}

// Also run by the copy constructor, since copied views would still name the other table's strings;
// a move hands over the vectors' storage and leaves the views valid.
void FeaturedTable::point() {
  views_.clear();
  for (const auto& t : texts_) views_.push_back({t[0], t[1], t[2], t[3], t[4]});
}

std::span<const FeaturedServer> featured_servers(const FeaturedTable* table) {
  return table ? table->rows() : featured_servers();
}

}  // namespace quarn
