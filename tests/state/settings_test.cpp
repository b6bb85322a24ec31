/*
 * Pins how a settings record is written as text, read back and brought into range. Two sample
 * records, the defaults for a 5000 MiB machine and unusual(), are compared byte for byte with
 * literals in an indented and a compact form. They are then read back through parse_settings,
 * which takes text, and settings_from_value, which takes a parsed JSON value. Neither reader
 * applies ranges: sanitize_settings_for is a separate step after reading, so tests that expect
 * clamped values call it themselves or go through loaded(). Error messages are compared whole,
 * including line and column where the text is read directly.
 */
#include "state/settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "support/temp_dir.hpp"

namespace quarn {
namespace {

// Compared byte for byte, so key order, the two-space indent, "1.0" rather than "1" and the lack
// of a final newline all count. The raw string opens directly before the brace because a line
// break there would become part of the expected text. defaultMemoryMb is 2048 because the record
// is made for 5000 MiB.
const char* const kDefaultFile = R"({
  "theme": "dark",
  "accent": "auto",
  "glassIntensity": 0.7,
  "blur": 28,
  "transparency": 0.64,
  "background": {
    "kind": "liquid",
    "value": null,
    "dim": 0.3
  },
  "motion": "full",
  "ambientEffects": true,
  "uiScale": 1.0,
  "startupPage": "home",
  "onGameLaunch": "minimize",
  "reopenOnExit": true,
  "showNews": true,
  "checkUpdates": true,
  "notifications": {
    "downloads": true,
    "crashes": true,
    "gameUpdates": true
  },
  "cosmetics": true,
  "discordPresence": true,
  "discordShowServer": true,
  "memories": true,
  "memoriesEveryAdvancement": false,
  "clips": false,
  "clipSeconds": 20,
  "clipQuality": "720p",
  "clipsMaxMb": 5120,
  "gameDataDir": null,
  "downloadConcurrency": 16,
  "defaultMemoryMb": 2048,
  "defaultJvmArgs": "",
  "defaultVersion": null,
  "defaultLoader": "fabric",
  "msaClientId": null,
  "activeAccount": null,
  "selectedInstance": null,
  "onboarded": false
})";

// The same record without whitespace. The compiler joins the pieces with nothing between them, so
// each piece has to end with its own comma where the JSON needs one.
const char* const kDefaultCompact =
    R"({"theme":"dark","accent":"auto","glassIntensity":0.7,"blur":28,"transparency":0.64,)"
    R"("background":{"kind":"liquid","value":null,"dim":0.3},"motion":"full",)"
    R"("ambientEffects":true,"uiScale":1.0,"startupPage":"home","onGameLaunch":"minimize",)"
    R"("reopenOnExit":true,"showNews":true,"checkUpdates":true,)"
    R"("notifications":{"downloads":true,"crashes":true,"gameUpdates":true},"cosmetics":true,)"
    R"("discordPresence":true,"discordShowServer":true,"memories":true,)"
    R"("memoriesEveryAdvancement":false,"clips":false,"clipSeconds":20,"clipQuality":"720p",)"
    R"("clipsMaxMb":5120,"gameDataDir":null,"downloadConcurrency":16,"defaultMemoryMb":2048,)"
    R"("defaultJvmArgs":"","defaultVersion":null,"defaultLoader":"fabric","msaClientId":null,)"
    R"("activeAccount":null,"selectedInstance":null,"onboarded":false})";

// A record with every field away from its default, texts that need escapes
// and floats that need the exponent form.
Settings unusual() {
  // A field added to Settings needs a non-default value here and a matching entry in both kUnusual
  // texts; otherwise the round trip could pass although a reader ignored the key and left the
  // default in place.
  Settings s;
  s.theme = "light";
  s.accent = "#ff00aa";
  // The expected text is 1e-7, which needs the shortest digits for a float. Widened to double
  // first, this value would print as about 1.00000001e-7. The same goes for 0.15f below, which as
  // a double is 0.15000000596.
  s.glass_intensity = 1e-7f;
  s.blur = 0;
  s.transparency = 0.15f;
  // The text holds a backslash, quotes and a newline, each of which JSON must escape. The zero dim
  // has to come out as "0.0", keeping its fraction.
  s.background = {"image", "C:\\bg \"1\".png\n", 0.0f};
  s.motion = "off";
  s.ambient_effects = false;
  s.ui_scale = 1.4f;
  s.startup_page = "library/\xC3\xA9";
  s.on_game_launch = "hide";
  s.reopen_on_exit = false;
  s.show_news = false;
  s.check_updates = false;
  s.notifications = {false, false, false};
  s.cosmetics = false;
  s.discord_presence = false;
  s.discord_show_server = false;
  s.memories = false;
  s.memories_every_advancement = true;
  s.clips = true;
  // The largest 32-bit unsigned value, which shows that nothing narrows or wraps on the way. It is
  // far above the 30 that sanitizing allows, so the round-trip tests must compare without
  // sanitizing.
  s.clip_seconds = 4294967295u;
  s.clip_quality = "1080p";
  s.clips_max_mb = 102400;
  // An empty string is different from no value: this is written as "" while the default is written
  // as null, and reading must keep the two apart.
  s.game_data_dir = "";
  s.download_concurrency = 64;
  s.default_memory_mb = 512;
  s.default_jvm_args = "-Xss2m\t-Dx=\x01";
  s.default_version = "1.20.4";
  s.default_loader = "quilt";
  s.msa_client_id = "client";
  s.active_account = "uuid";
  s.selected_instance = "inst";
  s.onboarded = true;
  return s;
}

// What unusual() is written as, byte for byte.
const char* const kUnusualFile = R"({
  "theme": "light",
  "accent": "#ff00aa",
  "glassIntensity": 1e-7,
  "blur": 0,
  "transparency": 0.15,
  "background": {
    "kind": "image",
    "value": "C:\\bg \"1\".png\n",
    "dim": 0.0
  },
  "motion": "off",
  "ambientEffects": false,
  "uiScale": 1.4,
  "startupPage": "library/é",
  "onGameLaunch": "hide",
  "reopenOnExit": false,
  "showNews": false,
  "checkUpdates": false,
  "notifications": {
    "downloads": false,
    "crashes": false,
    "gameUpdates": false
  },
  "cosmetics": false,
  "discordPresence": false,
  "discordShowServer": false,
  "memories": false,
  "memoriesEveryAdvancement": true,
  "clips": true,
  "clipSeconds": 4294967295,
  "clipQuality": "1080p",
  "clipsMaxMb": 102400,
  "gameDataDir": "",
  "downloadConcurrency": 64,
  "defaultMemoryMb": 512,
  "defaultJvmArgs": "-Xss2m\t-Dx=\u0001",
  "defaultVersion": "1.20.4",
  "defaultLoader": "quilt",
  "msaClientId": "client",
  "activeAccount": "uuid",
  "selectedInstance": "inst",
  "onboarded": true
})";

const char* const kUnusualCompact =
    R"({"theme":"light","accent":"#ff00aa","glassIntensity":1e-7,"blur":0,"transparency":0.15,)"
    R"("background":{"kind":"image","value":"C:\\bg \"1\".png\n","dim":0.0},"motion":"off",)"
    R"("ambientEffects":false,"uiScale":1.4,"startupPage":"library/é","onGameLaunch":"hide",)"
    R"("reopenOnExit":false,"showNews":false,"checkUpdates":false,)"
    R"("notifications":{"downloads":false,"crashes":false,"gameUpdates":false},)"
    R"("cosmetics":false,"discordPresence":false,"discordShowServer":false,"memories":false,)"
    R"("memoriesEveryAdvancement":true,"clips":true,"clipSeconds":4294967295,)"
    R"("clipQuality":"1080p","clipsMaxMb":102400,"gameDataDir":"","downloadConcurrency":64,)"
    R"("defaultMemoryMb":512,"defaultJvmArgs":"-Xss2m\t-Dx=\u0001","defaultVersion":"1.20.4",)"
    R"("defaultLoader":"quilt","msaClientId":"client","activeAccount":"uuid",)"
    R"("selectedInstance":"inst","onboarded":true})";

TEST(SettingsFile, DefaultRecordTextIsExact) {
  // A fixed memory size keeps the expected text the same on every machine; default_settings()
  // would take the figure from the machine that runs the test.
  const Settings s = default_settings_for(5000);
  EXPECT_EQ(settings_file_text(s), kDefaultFile);
  EXPECT_EQ(json::text_of(s), kDefaultCompact);
}

TEST(SettingsFile, WrittenThroughTheAtomicWriterAndReadBackEqual) {
  testing::TempDir t;
  const Settings s = unusual();
  // Nothing in this test creates "sub", so the write has to make the folder itself to succeed.
  ASSERT_TRUE(write_settings_file(t / "sub" / "settings.json", s));
  auto back = parse_settings(testing::read_text(t / "sub" / "settings.json"));
  ASSERT_TRUE(back) << back.error().detail();
  EXPECT_EQ(*back, s);
  EXPECT_NE(settings_file_text(s).find("\"glassIntensity\": 1e-7,"), std::string::npos);
  // The raw string looks for a backslash followed by n, so a real line break inside the written
  // value would not match.
  EXPECT_NE(settings_file_text(s).find(R"("value": "C:\\bg \"1\".png\n")"), std::string::npos);

  // The second road back: compact text, parsed to a JSON value first and only then turned into a
  // record.
  auto compact = settings_from_value(json::Value::parse(json::text_of(s)));
  ASSERT_TRUE(compact);
  EXPECT_EQ(*compact, s);
}

TEST(SettingsFile, EveryKeyAwayFromItsDefaultInBothFormsAndBothRoads) {
  const Settings s = unusual();
  EXPECT_EQ(settings_file_text(s), kUnusualFile);
  EXPECT_EQ(json::text_of(s), kUnusualCompact);
  const Settings d = default_settings_for(5000);
  // The pairs hold references to the records, not copies, so s and d must outlive this table.
  const std::pair<const char*, const Settings&> cases[] = {
      {kUnusualFile, s}, {kUnusualCompact, s}, {kDefaultFile, d}, {kDefaultCompact, d}};
  // Four texts through two readers give eight reads, and the layout of a text must make no
  // difference to the record.
  for (const auto& [text, expect] : cases) {
    auto by_text = parse_settings(text);
    ASSERT_TRUE(by_text) << by_text.error().detail();
    EXPECT_EQ(*by_text, expect) << text;
    auto by_value = settings_from_value(json::Value::parse(text));
    ASSERT_TRUE(by_value) << by_value.error().detail();
    EXPECT_EQ(*by_value, expect) << text;
  }
}

// The expected defaults fit half the memory, rounded down to a multiple of 512 and held between
// 1024 and 3072: 5000 halves to 2500, which gives 2048. The bounds fit the memory less 1024, but
// at least 1024: 5000 gives 3976, while 1536 would leave 512 and gives 1024.
TEST(MemoryFigures, DefaultAndBoundFromTheMachinesMemory) {
  struct Case {
    std::uint64_t mib;
    std::uint32_t default_mb;
    std::uint32_t bound_mb;
  };
  // The 0 case matters because the figures are unsigned: subtracting 1024 from it without a check
  // would wrap to a huge bound. 5119 sits one below a multiple of 512 and shows that the default
  // rounds down.
  for (auto c : {Case{16384, 3072, 15360}, Case{5000, 2048, 3976}, Case{2048, 1024, 1024},
                 Case{1536, 1024, 1024}, Case{0, 1024, 1024}, Case{6144, 3072, 5120},
                 Case{5119, 2048, 4095}}) {
    EXPECT_EQ(memory_default_mb(c.mib), c.default_mb) << c.mib;
    EXPECT_EQ(memory_bound_mb(c.mib), c.bound_mb) << c.mib;
  }
  EXPECT_EQ(default_settings_for(16384).default_memory_mb, 3072u);
  Settings s;
  s.default_memory_mb = 99999;
  // Too large a figure falls to the bound for 5000 MiB, not to the default of 2048.
  EXPECT_EQ(sanitize_settings_for(s, 5000).default_memory_mb, 3976u);
  s.default_memory_mb = 100;
  // The floor for a chosen figure is 512, lower than the smallest default of 1024.
  EXPECT_EQ(sanitize_settings_for(s, 5000).default_memory_mb, 512u);
  // The plain forms ask this machine.
  const std::uint32_t here = default_settings().default_memory_mb;
  // The memory of the machine running the test is not known, so each 512 step from 1024 to 3072 is
  // accepted.
  EXPECT_TRUE(here == 1024 || here == 1536 || here == 2048 || here == 2560 || here == 3072);
}

TEST(SanitizeSettings, BringsEveryRangedKeyIntoRange) {
  struct Case {
    const char* what;
    std::function<void(Settings&)> set;
    std::function<bool(const Settings&)> check;
  };
  // Words are matched exactly: "Dark" and "1080p " with its trailing space fall back to the
  // default. Clip seconds move up to the next of 10, 20 and 30, so 15 gives 20 and 21 gives 30,
  // and anything above 30 gives 30. Other numbers go to the nearer end of their range. NaN needs
  // care because every comparison with it is false, so a plain clamp would let it through; it has
  // to become 0.
  const Case cases[] = {
      {"theme Dark", [](Settings& s) { s.theme = "Dark"; },
       [](auto& s) { return s.theme == "dark"; }},
      {"theme system", [](Settings& s) { s.theme = "system"; },
       [](auto& s) { return s.theme == "system"; }},
      {"motion none", [](Settings& s) { s.motion = "none"; },
       [](auto& s) { return s.motion == "full"; }},
      {"motion reduced", [](Settings& s) { s.motion = "reduced"; },
       [](auto& s) { return s.motion == "reduced"; }},
      {"launch close", [](Settings& s) { s.on_game_launch = "close"; },
       [](auto& s) { return s.on_game_launch == "minimize"; }},
      {"launch keep", [](Settings& s) { s.on_game_launch = "keep"; },
       [](auto& s) { return s.on_game_launch == "keep"; }},
      {"quality 1440p", [](Settings& s) { s.clip_quality = "1440p"; },
       [](auto& s) { return s.clip_quality == "720p"; }},
      {"quality 1080p ", [](Settings& s) { s.clip_quality = "1080p "; },
       [](auto& s) { return s.clip_quality == "720p"; }},
      {"seconds 0", [](Settings& s) { s.clip_seconds = 0; },
       [](auto& s) { return s.clip_seconds == 10; }},
      {"seconds 15", [](Settings& s) { s.clip_seconds = 15; },
       [](auto& s) { return s.clip_seconds == 20; }},
      {"seconds 21", [](Settings& s) { s.clip_seconds = 21; },
       [](auto& s) { return s.clip_seconds == 30; }},
      {"seconds max", [](Settings& s) { s.clip_seconds = 4294967295u; },
       [](auto& s) { return s.clip_seconds == 30; }},
      {"concurrency 0", [](Settings& s) { s.download_concurrency = 0; },
       [](auto& s) { return s.download_concurrency == 1; }},
      {"concurrency 65", [](Settings& s) { s.download_concurrency = 65; },
       [](auto& s) { return s.download_concurrency == 64; }},
      {"clips 100", [](Settings& s) { s.clips_max_mb = 100; },
       [](auto& s) { return s.clips_max_mb == 512; }},
      {"clips 200000", [](Settings& s) { s.clips_max_mb = 200000; },
       [](auto& s) { return s.clips_max_mb == 102400; }},
      {"blur 100", [](Settings& s) { s.blur = 100; }, [](auto& s) { return s.blur == 60; }},
      {"glass inf", [](Settings& s) { s.glass_intensity = INFINITY; },
       [](auto& s) { return s.glass_intensity == 1.0f; }},
      {"glass -1", [](Settings& s) { s.glass_intensity = -1; },
       [](auto& s) { return s.glass_intensity == 0.0f; }},
      {"transparency -1", [](Settings& s) { s.transparency = -1; },
       [](auto& s) { return s.transparency == 0.15f; }},
      {"transparency 1", [](Settings& s) { s.transparency = 1; },
       [](auto& s) { return s.transparency == 0.95f; }},
      {"scale 2", [](Settings& s) { s.ui_scale = 2; }, [](auto& s) { return s.ui_scale == 1.4f; }},
      {"scale 0", [](Settings& s) { s.ui_scale = 0; }, [](auto& s) { return s.ui_scale == 0.8f; }},
      {"dim 2", [](Settings& s) { s.background.dim = 2; },
       [](auto& s) { return s.background.dim == 0.9f; }},
      {"dim nan", [](Settings& s) { s.background.dim = NAN; },
       [](auto& s) { return s.background.dim == 0.0f; }},
  };
  for (const auto& c : cases) {
    // A fresh record for each case keeps one case's value from reaching the next.
    Settings s = default_settings_for(8192);
    c.set(s);
    EXPECT_TRUE(c.check(sanitize_settings_for(s, 8192))) << c.what;
  }
  // Fields without a rule are left alone, whatever they hold.
  Settings odd = unusual();
  odd.accent = " weird ";
  odd.default_loader = "";
  Settings clean = sanitize_settings_for(odd, 8192);
  EXPECT_EQ(clean.accent, " weird ");
  // The background comes through whole because its dim of 0.0 is already the lower end of the
  // range and its text has no rule.
  EXPECT_EQ(clean.background, odd.background);
  EXPECT_EQ(clean.game_data_dir, odd.game_data_dir);
}

// All 34 values, in table order.
const std::string kArrayForm = R"(["system","red",0.5,10,0.2,["image",null,0.1],"off",false,1.2,)"
                               R"("mods","keep",false,false,false,[false,false,false],false,false,)"
                               R"(false,false,true,true,10,"1080p",600,"/g",2,2048,"-X","1.21",)"
                               R"("forge","cid","acc","sel",true])";

// parse_settings then the range rules, as the setup step loads the file.
Settings loaded(std::string_view text) {
  auto s = parse_settings(text);
  // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
  // function that returns Settings. After a failure the caller goes on with a plain record.
  EXPECT_TRUE(s) << text << ": " << (s ? "" : s.error().detail());
  return s ? sanitize_settings_for(*s, 8192) : Settings{};
}

TEST(ParseSettings, EmptyFormsAndPartialRecordsTakeTheDefaults) {
  // parse_settings takes no memory size and fills a missing defaultMemoryMb from this machine, so
  // the comparison has to use default_settings() and not a fixed size.
  const Settings defaults = default_settings();
  EXPECT_EQ(*parse_settings("{}"), defaults);
  EXPECT_EQ(*parse_settings(" [ ] \n"), defaults);
  Settings light = defaults;
  light.theme = "light";
  EXPECT_EQ(*parse_settings(R"(["light"])"), light);

  // Keys are case-sensitive, so "Theme" counts as unknown. Unknown keys are skipped together with
  // whatever is nested in them.
  EXPECT_EQ(*parse_settings(R"({"Theme":"light","extra":[1,{"a":null}]})"), defaults);

  Settings bg = loaded(R"({"background":{}})");
  EXPECT_EQ(bg.background, Background{});
  EXPECT_EQ(loaded(R"({"background":{"dim":2}})").background.dim, 0.9f);
  // Nested records also accept the array form, and a short array leaves the remaining fields at
  // their defaults, here a dim of 0.3.
  EXPECT_EQ(loaded(R"({"background":["image","a.png"]})").background,
            (Background{"image", "a.png", 0.3f}));
  EXPECT_EQ(loaded(R"({"notifications":{"crashes":false}})").notifications,
            (Notifications{true, false, true}));
  EXPECT_EQ(loaded(R"({"notifications":[false]})").notifications,
            (Notifications{false, true, true}));
}

TEST(ParseSettings, ValuesAreReadAsWrittenAndRangedAfterwards) {
  // 1e39 is beyond the float limit of about 3.4e38 but fits a double, so it is read as infinity
  // and later ranged to 1.0. A number too big even for a double, such as 1e400, is an error
  // instead.
  auto raw = parse_settings(R"({"blur":100,"glassIntensity":1e39,"transparency":-0.5,)"
                            R"("defaultMemoryMb":100,"uiScale":1,"clipSeconds":4294967295})");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->blur, 100u);
  EXPECT_TRUE(std::isinf(raw->glass_intensity));
  EXPECT_EQ(raw->clip_seconds, 4294967295u);
  Settings s = sanitize_settings_for(*raw, 8192);
  EXPECT_EQ(s.blur, 60u);
  EXPECT_EQ(s.glass_intensity, 1.0f);
  EXPECT_EQ(s.transparency, 0.15f);
  EXPECT_EQ(s.default_memory_mb, 512u);
  EXPECT_EQ(s.ui_scale, 1.0f);
  EXPECT_EQ(s.clip_seconds, 30u);
}

TEST(ParseSettings, AnyErrorRejectsTheWholeText) {
  // For a wrong value the column is that of its last character: in {"blur":28.5} the number fills
  // columns 9 to 12, so 12 is reported. Trailing characters are reported where they begin. A whole
  // number written as a float, such as 2e1, is still refused for an integer field, and a byte
  // order mark is not skipped.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"theme":"light","blur":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 26"},
      {R"({"blur":28.5})", "invalid type: floating point `28.5`, expected u32 at line 1 column 12"},
      {R"({"blur":2e1})", "invalid type: floating point `20.0`, expected u32 at line 1 column 11"},
      {R"({"theme":null})", "invalid type: null, expected a string at line 1 column 13"},
      {"{\n  \"theme\": \"light\",\n  \"theme\": \"dark\"\n}",
       "duplicate field `theme` at line 3 column 9"},
      {"{}\n}", "trailing characters at line 2 column 1"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {R"("dark")", "invalid type: string \"dark\", expected struct Settings at line 1 column 6"},
      {R"({"background":{"dim":"x"}})",
       "invalid type: string \"x\", expected f32 at line 1 column 24"},
      {R"({"background":5})",
       "invalid type: integer `5`, expected struct Background at line 1 "
       "column 15"},
      {R"({"notifications":[true,true,true,true]})", "trailing characters at line 1 column 34"},
      {R"({"gameDataDir":7})", "invalid type: integer `7`, expected a string at line 1 column 16"},
      {R"({"blur":1e400})", "number out of range at line 1 column 13"},
  };
  for (auto [text, error] : cases) {
    auto s = parse_settings(text);
    ASSERT_FALSE(s) << text;
    EXPECT_TRUE(s.error().is(ErrorKind::Json));
    EXPECT_EQ(s.error().detail(), error) << text;
  }
  std::string too_long = kArrayForm;
  // Puts a 35th value before the closing bracket. The text then ends in "1]", so the extra value
  // is at column size() - 1, counting from 1.
  too_long.insert(too_long.size() - 1, ",1");
  auto s = parse_settings(too_long);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().detail(),
            "trailing characters at line 1 column " + std::to_string(too_long.size() - 1));
}

TEST(ParseSettings, ArrayFormTakesValuesInTableOrder) {
  auto s = parse_settings(kArrayForm);
  ASSERT_TRUE(s) << s.error().detail();
  EXPECT_EQ(s->theme, "system");
  EXPECT_EQ(s->background, (Background{"image", std::nullopt, 0.1f}));
  EXPECT_EQ(s->notifications, (Notifications{false, false, false}));
  EXPECT_EQ(s->clips_max_mb, 600u);
  EXPECT_EQ(s->game_data_dir, "/g");
  EXPECT_EQ(s->selected_instance, "sel");
  // The last of the 34 values; it would not land here if an earlier field took too many or too
  // few.
  EXPECT_TRUE(s->onboarded);
}

TEST(SettingsFromValue, AppliesTheReadingRulesToAParsedValue) {
  auto from = [](const char* text) { return settings_from_value(json::Value::parse(text)); };
  auto err = [&](const char* text) {
    auto r = from(text);
    // The word "accepted" stands in when reading succeeds, so a case that should have failed shows
    // as a plain mismatch and error() is not called on a success.
    return r ? std::string("accepted") : r.error().detail();
  };
  // The third value belongs to glassIntensity, hence f32. A parsed value no longer knows its place
  // in the text, so these messages end without line and column.
  EXPECT_EQ(err(R"(["dark","auto","x"])"), "invalid type: string \"x\", expected f32");
  EXPECT_EQ(from(R"(["light"])")->theme, "light");
  EXPECT_EQ(err(R"({"blur":28.0})"), "invalid type: floating point `28.0`, expected u32");
  EXPECT_EQ(from(R"({"blur":28})")->blur, 28u);
  EXPECT_EQ(err(R"("x")"), "invalid type: string \"x\", expected struct Settings");
  EXPECT_EQ(err("null"), "invalid type: null, expected struct Settings");
  EXPECT_EQ(err("5"), "invalid type: integer `5`, expected struct Settings");
  EXPECT_EQ(err(R"({"background":"x"})"), "invalid type: string \"x\", expected struct Background");
  EXPECT_EQ(err(R"({"notifications":{"downloads":1}})"),
            "invalid type: integer `1`, expected a boolean");
  std::string too_long = kArrayForm;
  too_long.insert(too_long.size() - 1, ",1");
  // The same 35 values give a different message from the text reader's: here the whole array is at
  // hand and its length can be named.
  EXPECT_EQ(err(too_long.c_str()), "invalid length 35, expected fewer elements in array");
  EXPECT_EQ(from(R"({"blur":100})")->blur, 100u);  // ranges are the caller's step
}

}  // namespace
}  // namespace quarn
