/*
 * Checks how advancement announcements in chat are recognised, from cutting a translated format
 * string into a pattern up to handling a whole chat line. The parsers are called directly first,
 * then through a loader that reads a game folder, a client jar and an asset index built in a
 * temporary folder, and last through the chat handler, whose result is caught by a replaced seam.
 * Patterns are compared as flattened strings and as whole lists, so both their content and their
 * order count. Titles lead from the text shown in chat to an advancement id, and that id then
 * leads to the description.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "commands/contexts.hpp"
#include "memories/advancement_matchers.hpp"
#include "minecraft/launch/moments.hpp"
#include "state/app_state.hpp"
#include "support/test_state.hpp"
#include "support/zip_entries.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_text;
using testing::ZipItem;

// Forty hex digits, the form in which asset objects are named. GameFiles::object() files it under
// "01", its first two digits.
constexpr const char* kHash = "0123456789abcdef0123456789abcdef01234567";

// Flattens a pattern so that a failed comparison prints readably. "%2$s a obtenu %1$s" gives "| a
// obtenu ||true|0": empty prefix, separator with its spaces, empty suffix, advancement before
// player, frame 0.
std::string describe(const ChatPattern& p) {
  return fmt::format("{}|{}|{}|{}|{}", p.prefix, p.separator, p.suffix, p.advancement_first,
                     static_cast<int>(p.frame));
}

std::vector<std::string> describe(const std::vector<ChatPattern>& ps) {
  std::vector<std::string> out;
  for (const auto& p : ps) out.push_back(describe(p));
  return out;
}

// What remains when no language file is usable, in frame order: task 0, goal 1, challenge 2. It is
// compared as a whole list, so a changed order fails just as changed wording does.
const std::vector<std::string> kBuiltIn = {"| has made the advancement ||false|0",
                                           "| has reached the goal ||false|1",
                                           "| has completed the challenge ||false|2"};

TEST(ChatFormat, IsCutAtExactlyTwoPlaceholders) {
  struct Case {
    std::string format;
    std::optional<std::string> pattern;
  };
  // "%%" is a literal percent sign and no placeholder, so "100%% %s: %s%%" gives the prefix "100 "
  // and the suffix "%". Refused are one or three placeholders, a type other than s, a lone % at
  // the end, a $ without its position, and a position too large: 4294967296 is 2^32, which would
  // wrap to 0 in a 32-bit number.
  const std::vector<Case> cases = {
      {"%s has made the advancement %s", "| has made the advancement ||false|0"},
      {"%2$s a obtenu %1$s", "| a obtenu ||true|0"},
      {"«%1$s» %2$s!", "«|» |!|false|0"},
      {"100%% %s: %s%%", "100% |: |%|false|0"},
      {"%s %s %s", std::nullopt},
      {"%s only", std::nullopt},
      {"%s got %d", std::nullopt},
      {"%s got %s%", std::nullopt},
      {"%s got %$s", std::nullopt},
      {"%1$d and %s", std::nullopt},
      {"%4294967296$s and %s", std::nullopt},
  };
  for (const auto& c : cases) {
    auto p = cut_chat_format(c.format, AdvancementFrame::Task);
    // Both sides are optional, so this one comparison covers formats that must be cut and formats
    // that must be refused.
    EXPECT_EQ(p ? std::optional(describe(*p)) : std::nullopt, c.pattern) << c.format;
  }
}

TEST(LanguageFile, JsonAndLangForms) {
  struct Case {
    std::string text;
    bool json;
    LanguageMap map;
  };
  // In JSON a repeated key takes its last value, and blanks around the object are accepted.
  // Anything other than one flat object of strings gives an empty map, not the entries read so
  // far: "a" is lost too when "n" holds an object. A leading byte order mark has the same effect.
  // In the .lang form a line splits at its first =, so "k=v=w" keeps "v=w"; the key is trimmed,
  // while the value keeps its spaces and loses only the \r.
  const std::vector<Case> cases = {
      {R"( {"a":"1","b":"x\u00e9","a":"2"} )"
       "\n",
       true,
       {{"a", "2"}, {"b", "xé"}}},
      {R"({"a":"1","n":{"b":"2"}})", true, {}},
      {R"({"a":1})", true, {}},
      {R"(["a"])", true, {}},
      {R"({"a":"1"} x)", true, {}},
      {"\xEF\xBB\xBF{\"a\":\"1\"}", true, {}},
      {"{\"a\":", true, {}},
      {"# c=1\r\n  key  = value \r\nno equals\nk=v=w\nk2=a\nk2=b",
       false,
       {{"key", " value "}, {"k", "v=w"}, {"k2", "b"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_language_file(c.text, c.json), c.map) << c.text;
}

TEST(LanguageFile, OptionsLangLine) {
  // The first lang: line wins, so the later fr_fr is passed over, and its value loses trailing
  // blanks and is lowered. An empty value, one with a hyphen, and a key with a capital or a
  // leading space all end in en_us.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"fov:70\nlang:DE_de  \r\nlang:fr_fr\n", "de_de"},
      {"lang:", "en_us"},
      {"lang:zh-cn\n", "en_us"},
      {"Lang:fr_fr\n lang:fr_fr\n", "en_us"},
      {"fov:70\n", "en_us"},
      {"lang:pt_br", "pt_br"},
  };
  for (const auto& [text, language] : cases) EXPECT_EQ(options_language(text), language) << text;
}

TEST(AdvancementPatterns, TitlesAndDescriptionsKeepTheFirstEntry) {
  AdvancementMatchers set;
  // The task format is dropped because %d is no text placeholder, which leaves the goal as the
  // only pattern. The built-in formats don't fill such a gap at this step.
  build_advancement_patterns(set, {{"chat.type.advancement.goal", "%2$s a atteint %1$s"},
                                   {"chat.type.advancement.task", "%s %d"},
                                   {"advancements.story.mine_diamond.title", "Diamants !"},
                                   {"advancements.story.mine_diamond.description", "Des diamants"},
                                   {"advancements..title", "Vide"},
                                   {"advancements.title", "Nothing"},
                                   {"other.x.title", "Nothing"}});
  // A second call adds to the set. Titles are keyed by their text, so "Diamants !" and "Diamonds!"
  // both stay and lead to the same id. Descriptions are keyed by id, so the one already there is
  // kept and "Acquire" is dropped. Calling with the game's language first therefore gives it
  // preference.
  build_advancement_patterns(set, {{"advancements.story.mine_diamond.title", "Diamonds!"},
                                   {"advancements.story.mine_diamond.description", "Acquire"}});
  EXPECT_EQ(describe(set.patterns), std::vector<std::string>{"| a atteint ||true|1"});
  // The id is what lies between "advancements." and ".title". In "advancements..title" that is an
  // empty string, which still counts; "advancements.title" has only one dot to serve both ends and
  // is skipped, as is a key with another start.
  EXPECT_EQ(set.titles, (std::map<std::string, std::string>{{"Diamants !", "story.mine_diamond"},
                                                            {"Diamonds!", "story.mine_diamond"},
                                                            {"Vide", ""}}));
  EXPECT_EQ(set.descriptions,
            (std::map<std::string, std::string>{{"story.mine_diamond", "Des diamants"}}));

  auto built_in = advancement_chat_formats();
  EXPECT_EQ(describe(built_in.patterns), kBuiltIn);
  EXPECT_TRUE(built_in.titles.empty() && built_in.descriptions.empty());
}

// A game folder, its client jar and an assets folder, made per test.
struct GameFiles {
  TempDir dir;
  fs::path game = dir / "game";
  fs::path assets = dir / "data" / "assets";
  fs::path jar = dir / "client.jar";

  void client(const std::vector<ZipItem>& entries) const { testing::write_zip(jar, entries); }
  void options(std::string_view text) const { write_text(game / "options.txt", text); }
  // The doubled braces are fmt escapes, so the given members end up inside {"objects":{...}}. The
  // file name must agree with the asset_index that load() puts in the session.
  void index(std::string_view objects_json) const {
    write_text(assets / "indexes" / "17.json",
               fmt::format(R"({{"objects":{{{}}}}})", objects_json));
  }
  // Follows the layout of a Minecraft assets folder, objects/<first two digits>/<hash>. For these
  // tests the text needn't be one that hashes to that name.
  void object(std::string_view hash, std::string_view text) const {
    write_text(assets / "objects" / std::string(hash.substr(0, 2)) / std::string(hash), text);
  }
  // Reads the slot straight after the call, so the loader has to fill it before it returns. An
  // unfilled slot is reported as a failure but yields an empty set, so the caller's checks go on
  // instead of dereferencing null.
  AdvancementMatchers load() const {
    auto session = std::make_shared<GameSession>();
    session->game_dir = game;
    session->client_jar = jar;
    session->asset_index = "17";
    auto slot = std::make_shared<MatcherSlot>();
    load_advancement_matchers(assets, session, slot);
    EXPECT_NE(slot->get(), nullptr);
    return slot->get() ? *slot->get() : AdvancementMatchers{};
  }
};

constexpr const char* kEnglishJson =
    R"({"chat.type.advancement.task":"%s has made the advancement %s",)"
    R"("advancements.story.mine_diamond.title":"Diamonds!",)"
    R"("advancements.story.mine_diamond.description":"Acquire diamonds"})";
constexpr const char* kFrenchJson =
    R"({"chat.type.advancement.task":"%2$s a obtenu %1$s",)"
    R"("advancements.story.mine_diamond.title":"Diamants !",)"
    R"("advancements.story.mine_diamond.description":"Des diamants"})";
// Holds no description, unlike kFrenchJson. That gap is how a test can tell which French file was
// read, and see English fill in what is left out.
constexpr const char* kFrenchLang =
    "chat.type.advancement.task=%2$s a obtenu %1$s\n"
    "advancements.story.mine_diamond.title=Diamants !\n";

TEST(AdvancementLoader, EnglishFromTheClientJar) {
  struct Case {
    std::string name;
    std::vector<ZipItem> entries;
    std::vector<std::string> patterns;
    std::map<std::string, std::string> titles;
  };
  // Differs from kEnglishJson in frame, wording and title, so any mixing of the two files would
  // show in the "json" case, where the .json entry alone must count.
  const std::string lang_entry =
      "chat.type.advancement.challenge=%s won %s\n"
      "advancements.end.elytra.title=Sky's the Limit\n";
  // The oversized entry is a valid object padded with 16 << 20 = 16777216 spaces, so only its size
  // can turn it away; the object's own characters carry it past 16 MiB. In the "not utf-8" entry
  // \xC3 announces a second byte that "(" can't be.
  const std::vector<Case> cases = {
      {"json",
       {{"assets/minecraft/lang/en_us.json", kEnglishJson, {}},
        {"assets/minecraft/lang/en_us.lang", lang_entry, {}}},
       {"| has made the advancement ||false|0"},
       {{"Diamonds!", "story.mine_diamond"}}},
      {"lang",
       {{"assets/minecraft/lang/en_us.lang", lang_entry, {}}},
       {"| won ||false|2"},
       {{"Sky's the Limit", "end.elytra"}}},
      {"neither", {{"assets/minecraft/lang/de_de.json", kFrenchJson, {}}}, kBuiltIn, {}},
      {"not utf-8", {{"assets/minecraft/lang/en_us.lang", "a=\xC3(\n", {}}}, kBuiltIn, {}},
      // Found but not parsed: nothing from it, and no built-in formats either.
      {"broken json", {{"assets/minecraft/lang/en_us.json", "{", {}}}, {}, {}},
      // Past the cap an entry counts as no file at all.
      {"over 16 MiB",
       {{"assets/minecraft/lang/en_us.json",
         R"({"chat.type.advancement.task":"%s earned %s"})" + std::string(16 << 20, ' '),
         {}}},
       kBuiltIn,
       {}},
  };
  for (const auto& c : cases) {
    GameFiles files;
    files.client(c.entries);
    auto set = files.load();
    EXPECT_EQ(describe(set.patterns), c.patterns) << c.name;
    EXPECT_EQ(set.titles, c.titles) << c.name;
  }
  // A jar that doesn't exist and a file that is no zip archive both end in the built-in formats,
  // not in an error.
  GameFiles no_jar;
  EXPECT_EQ(describe(no_jar.load().patterns), kBuiltIn);
  write_text(no_jar.jar, "not a zip");
  EXPECT_EQ(describe(no_jar.load().patterns), kBuiltIn);
}

TEST(AdvancementLoader, GameLanguageThroughTheAssetIndex) {
  const std::string other = "fedcba9876543210fedcba9876543210fedcba98";
  struct Case {
    std::string name;
    std::string objects;
    std::vector<std::string> french_patterns;
    std::string description;  // of story.mine_diamond
  };
  // The first case lists the .lang key ahead of the .json key, so the preference for .json can't
  // come from their order in the index. A .json entry without a hash is passed over in favour of
  // .lang. In the remaining cases French drops out altogether and English carries on alone.
  const std::vector<Case> cases = {
      {"json key first",
       fmt::format(R"("minecraft/lang/fr_fr.lang":{{"hash":"{1}"}},)"
                   R"("minecraft/lang/fr_fr.json":{{"hash":"{0}","size":1}})",
                   kHash, other),
       {"| a obtenu ||true|0"},
       "Des diamants"},
      {"only lang",
       fmt::format(R"("minecraft/lang/fr_fr.json":{{"size":1}},)"
                   R"("minecraft/lang/fr_fr.lang":{{"hash":"{}"}})",
                   other),
       {"| a obtenu ||true|0"},
       "Acquire diamonds"},
      {"hash outside the objects folder",
       R"("minecraft/lang/fr_fr.json":{"hash":"../x"})",
       {},
       "Acquire diamonds"},
      {"short hash", R"("minecraft/lang/fr_fr.json":{"hash":"0"})", {}, "Acquire diamonds"},
      {"missing object",
       R"("minecraft/lang/fr_fr.json":{"hash":"1111111111111111111111111111111111111111"})",
       {},
       "Acquire diamonds"},
      {"no key", R"("minecraft/lang/de_de.json":{"hash":"x"})", {}, "Acquire diamonds"},
  };
  for (const auto& c : cases) {
    GameFiles files;
    files.client({{"assets/minecraft/lang/en_us.json", kEnglishJson, {}}});
    // Mixed case on purpose: the value is lowered before it is looked up, as the index keys say
    // fr_fr.
    files.options("lang:fr_FR\n");
    files.index(c.objects);
    files.object(kHash, kFrenchJson);
    files.object(other, kFrenchLang);
    // Where "../x" would lead if it were taken as it stands.
    write_text(files.assets.parent_path() / "x", kFrenchJson);
    auto set = files.load();
    // The expected order is the game's language first and the English of the jar after it. When
    // French yields nothing, the English pattern stands alone.
    auto patterns = c.french_patterns;
    patterns.push_back("| has made the advancement ||false|0");
    EXPECT_EQ(describe(set.patterns), patterns) << c.name;
    EXPECT_EQ(set.titles.at("Diamonds!"), "story.mine_diamond") << c.name;
    EXPECT_EQ(set.titles.contains("Diamants !"), !c.french_patterns.empty()) << c.name;
    EXPECT_EQ(set.descriptions.at("story.mine_diamond"), c.description) << c.name;
  }
}

TEST(AdvancementLoader, EnglishNeverOpensTheIndex) {
  GameFiles files;
  // The jar has only a German file while the index offers an English one, so English texts could
  // come from nowhere but the index.
  files.client({{"assets/minecraft/lang/de_de.json", kEnglishJson, {}}});
  files.index(fmt::format(R"("minecraft/lang/en_us.json":{{"hash":"{}"}})", kHash));
  files.object(kHash, kEnglishJson);
  EXPECT_EQ(load_language_file(files.jar, files.assets, "17", "en_us"), std::nullopt);
  // The first names English outright, the second is refused and falls back to it, and the third
  // has no language line at all.
  for (const char* options : {"lang:en_US\n", "lang:zh-cn\n", ""}) {
    files.options(options);
    auto set = files.load();
    // The indexed file would give a single pattern and the title "Diamonds!". Three patterns and
    // no titles show that it wasn't used.
    EXPECT_EQ(describe(set.patterns), kBuiltIn) << options;
    EXPECT_TRUE(set.titles.empty()) << options;
  }
}

TEST(AdvancementLoader, AFilledSlotIsKept) {
  GameFiles files;
  auto session = std::make_shared<GameSession>();
  session->client_jar = files.jar;
  auto slot = std::make_shared<MatcherSlot>();
  // An empty set still counts as filled. If the loader replaced it, the absent jar would bring in
  // the three built-in patterns, so an empty list afterwards shows the slot was left alone.
  slot->fill(AdvancementMatchers{});
  load_advancement_matchers(files.assets, session, slot);
  EXPECT_TRUE(slot->get()->patterns.empty());
}

TEST(ChatAdvancement, MatchesTheSignedInPlayerOnly) {
  testing::TestApp app(false);
  std::vector<std::string> found;
  MemorySeam seam;
  // Records what the handler passes on, with "-" for each optional that is empty. It holds found
  // by reference, so it may run only while this test does.
  seam.find_advancement = [&](PlayContext&, std::optional<std::string> id, AdvancementFrame f,
                              std::string title, std::optional<std::string> d,
                              std::optional<Spot> spot) {
    found.push_back(fmt::format("{}|{}|{}|{}|{}", id.value_or("-"), static_cast<int>(f), title,
                                d.value_or("-"), spot ? "spot" : "-"));
  };
  app.state->seams.memories = std::make_shared<const MemorySeam>(std::move(seam));

  AdvancementMatchers set;
  build_advancement_patterns(set, parse_language_file(kFrenchJson, true));
  // The French pattern goes ahead of the three English ones, the same order the loader produces
  // for a French game.
  for (auto& p : advancement_chat_formats().patterns) set.patterns.push_back(std::move(p));
  // Added by hand because the built-in formats bring no titles. Since the id is the one the French
  // file uses, an English "Diamonds!" finds the description "Des diamants".
  set.titles.emplace("Diamonds!", "story.mine_diamond");
  auto slot = std::make_shared<MatcherSlot>();
  slot->fill(std::move(set));
  auto session = std::make_shared<GameSession>();
  session->player_name = "Steve";
  PlayContext ctx{
      PresencePlace::singleplayer(), game_host(*app.state), session, slot, {}, nullptr, false};

  const std::string diamonds = "story.mine_diamond|0|Diamonds!|Des diamants|-";
  // The signed-in name must stand directly at the separator, and what comes before it must not be
  // able to belong to a longer name: a space or a star passes, while a Latin or Cyrillic letter, a
  // digit or an underscore doesn't. A leading <Name> marks ordinary chat and is refused even with
  // the player's own name. A title without a known id, such as "Into Fire", is still reported, but
  // empty brackets are not.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"Steve has made the advancement [Diamonds!]", diamonds},
      {"[Admin] Steve has made the advancement [Diamonds!]", diamonds},
      {"\u2605Steve has made the advancement [Diamonds!]", diamonds},
      {"xSteve has made the advancement [Diamonds!]", std::nullopt},
      {"\u00e9Steve has made the advancement [Diamonds!]", std::nullopt},
      {"\u0416Steve has made the advancement [Diamonds!]", std::nullopt},
      {"_Steve has made the advancement [Diamonds!]", std::nullopt},
      {"7Steve has made the advancement [Diamonds!]", std::nullopt},
      {"Alex has made the advancement [Diamonds!]", std::nullopt},
      {"<Alex> Steve has made the advancement [Diamonds!]", std::nullopt},
      {"<Steve> Steve has made the advancement [Diamonds!]", std::nullopt},
      {"Steve has made the advancement []", std::nullopt},
      {"Steve has reached the goal [Into Fire]", "-|1|Into Fire|-|-"},
      {"[Diamants !] a obtenu Steve", "story.mine_diamond|0|Diamants !|Des diamants|-"},
      // The French pattern splits first and names someone else: nothing.
      {"[Diamants !] a obtenu Alex has made the advancement [Diamonds!]", std::nullopt},
  };
  for (const auto& [chat, expected] : cases) {
    // The seam appends to this one vector for the whole loop, so it is emptied before each line.
    found.clear();
    handle_chat_advancement(ctx, chat);
    EXPECT_EQ(found, expected ? std::vector<std::string>{*expected} : std::vector<std::string>{})
        << chat;
  }
}

}  // namespace
}  // namespace quarn
