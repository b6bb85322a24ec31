/*
 * Checks the argument list that build_launch_command makes for a game start. The fixture holds an
 * instance, an installed version and an account; a test adjusts these or the stored settings, and
 * build() then assembles the list from their current state. Expected lists show the order: memory,
 * preset flags, the user's JVM arguments, the version's JVM arguments, main class, game arguments.
 * Paths are only compared as text, except in the preset test, which creates a runtime folder
 * because its release file is read.
 */
#include "minecraft/launch/command_line.hpp"

#include <gtest/gtest.h>

#include "commands/contexts.hpp"
#include "instances/store.hpp"
#include "state/settings_store.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// Held in 64 bits, because 16384 of these make 2^34 bytes, too many for a 32-bit integer.
constexpr std::uint64_t kMiB = 1 << 20;

class CommandLine : public ::testing::Test {
 protected:
  // Preset and default JVM arguments are turned off so that expected lists hold just what a test
  // adds. The client jar's name matters too: the ignoreList case looks for it.
  void SetUp() override {
    instance = instance_default();
    instance.id = "inst";
    instance.memory_mb = 2048;
    instance.jvm_preset = "none";
    (void)update_settings(folders(*app.state), [](Settings& s) { s.default_jvm_args = ""; });
    installed.java = app.dir / "jre" / "bin" / "java";
    installed.client_jar = app.dir / "versions" / "1.20.1-forge.jar";
    installed.natives_dir = app.dir / "natives";
  }
  void version(std::string_view json) {
    auto v = read_version_json(json);
    ASSERT_TRUE(v) << v.error().display();
    installed.version = *v;
  }
  // The default of 16384 MB is ample for the memory sizes the tests set, so the limit comes into
  // play only where a test passes a smaller figure.
  Result<std::vector<std::string>> build(LaunchOptions options = {},
                                         std::uint64_t memory = 16384 * kMiB) {
    return build_launch_command(folders(*app.state), instance, installed, auth, options,
                                CommandLineInputs{memory});
  }
  std::string data(std::string_view rest) {
    return (game_data_dir(folders(*app.state)) / rest).string();
  }

  testing::TestApp app;
  Instance instance;
  InstalledVersion installed;
  LaunchAuth auth{"Steve", "uuid-1", "tok", "0", "msa"};
};

TEST_F(CommandLine, MemoryIsCheckedAgainstTheComputer) {
  version(R"({"id":"x","mainClass":"M"})");
  // 512 MB must remain for the rest of the computer: 8192 - 512 = 7680 is the most allowed, and
  // 7681 is refused.
  instance.memory_mb = 7680;
  EXPECT_TRUE(build({}, 8192 * kMiB));
  instance.memory_mb = 7681;
  auto r = build({}, 8192 * kMiB);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(),
            "This instance is set to use 7681 MB of memory but the computer only has 8192 MB. "
            "Lower it in the instance settings.");
  instance.memory_mb = 1;
  // The computer has less than the 512 MB reserve, so even 1 MB is refused. An unsigned 511 - 512
  // would wrap to a huge allowance.
  EXPECT_FALSE(build({}, 511 * kMiB));
  instance.memory_mb = 512;
  auto small = build();
  ASSERT_TRUE(small);
  // The starting heap is 1024 MB but never above the maximum, so here it drops to 512.
  EXPECT_EQ((std::vector<std::string>(small->begin(), small->begin() + 2)),
            (std::vector<std::string>{"-Xmx512M", "-Xms512M"}));
  instance.memory_mb = std::nullopt;  // the settings' default
  (void)update_settings(folders(*app.state), [](Settings& s) { s.default_memory_mb = 4096; });
  EXPECT_EQ((*build())[1], "-Xms1024M");
  installed.version.main_class.reset();
  EXPECT_EQ(build().error().display(), "Version has no main class");
}

TEST_F(CommandLine, PresetFlagsFollowTheRuntimesRelease) {
  // Generational ZGC needs its own flag on 21 and gets none on 23, while 17 takes plain ZGC. Java
  // 8, an empty version or no release file falls back to the balanced flags, as does a preset name
  // in the wrong case; custom adds nothing.
  struct Case {
    const char* release;  // nullptr: no release file
    const char* preset;
    std::vector<std::string> flags;
  } cases[] = {
      {"JAVA_VERSION=\"21.0.2\"\r\n",
       "low-latency",
       {"-XX:+UseZGC", "-XX:+ZGenerational", "-XX:+AlwaysPreTouch"}},
      {"IMPLEMENTOR=x\nJAVA_VERSION=\"17.0.9\"\n", "low-latency", {"-XX:+UseZGC"}},
      {"JAVA_VERSION=\"23\"", "low-latency", {"-XX:+UseZGC", "-XX:+AlwaysPreTouch"}},
      {"JAVA_VERSION=\"1.8.0_392\"", "low-latency", jvm_preset_flags("balanced", 0)},
      {"JAVA_VERSION=\"\"", "low-latency", jvm_preset_flags("balanced", 0)},
      {nullptr, "low-latency", jvm_preset_flags("balanced", 0)},  // 8 from the default
      {nullptr, "Low-Latency", jvm_preset_flags("balanced", 0)},
      {nullptr, "custom", {}},
  };
  EXPECT_EQ(jvm_preset_flags("balanced", 21).size(), 6u);
  version(R"({"id":"x","mainClass":"M"})");
  // The runtime is reached through a link, as /usr/bin/java is.
  fs::create_directories(app.dir / "jre" / "bin");
  testing::write_text(app.dir / "jre" / "bin" / "java", "");
  fs::create_directories(app.dir / "bin");
  // The release file lies in jre, next to the target's bin folder, so it is found only if the link
  // is resolved before going up from the java path.
  fs::create_symlink(app.dir / "jre" / "bin" / "java", app.dir / "bin" / "java");
  installed.java = app.dir / "bin" / "java";
  for (const auto& c : cases) {
    // Clears the previous case's file, or a case without one would read that release; removing a
    // file that does not exist is no error.
    fs::remove(app.dir / "jre" / "release");
    if (c.release) testing::write_text(app.dir / "jre" / "release", c.release);
    instance.jvm_preset = c.preset;
    auto args = build();
    ASSERT_TRUE(args);
    // Cuts off the two memory flags in front and five arguments behind: the log4j lookup flag, the
    // library path, -cp, the class path and the main class.
    std::vector<std::string> flags(args->begin() + 2, args->end() - 5);
    EXPECT_EQ(flags, c.flags) << (c.release ? c.release : "none") << " " << c.preset;
  }
}

TEST(SplitJvmArgs, QuotesGroupAndNothingEscapes) {
  // An empty pair of quotes still yields an argument, an empty one.
  EXPECT_EQ(split_jvm_args("-Xss2M   \"-Dname=a b\" \"\""),
            (std::vector<std::string>{"-Xss2M", "-Dname=a b", ""}));
  // A backslash is kept as it is and does not hold the space. Single quotes do not group, and an
  // unclosed double quote runs to the end of the text.
  EXPECT_EQ(split_jvm_args("a\\ b 'c d' \"open end"),
            (std::vector<std::string>{"a\\", "b", "'c", "d'", "open end"}));
  EXPECT_EQ(split_jvm_args(" \t\n"), std::vector<std::string>{});
}

TEST_F(CommandLine, ModernVersionWithQuickPlayAndIgnoreList) {
  // The repeated library must appear once on the class path and the Windows one not at all. The
  // first ignoreList gains the client jar's name; the second is left alone because its entry
  // 1.20.1- already begins 1.20.1-forge.jar. An unknown placeholder stays as written.
  version(R"({"id":"1.21","type":"snapshot","mainClass":"net.Main",
    "assetIndex":{"id":"17","sha1":"","size":0,"url":""},
    "libraries":[{"name":"a:b:1"},{"name":"a:b:1"},
                 {"name":"w:only:1","rules":[{"action":"allow","os":{"name":"windows"}}]}],
    "logging":{"client":{"argument":"-Dlog4j.configurationFile=${path}",
               "file":{"id":"client-1.12.xml","sha1":"","size":0,"url":""}}},
    "arguments":{
      "jvm":["-cp","${classpath}","-DignoreList=bootstraplauncher,client-extra,1.20.1.jar",
             "-DignoreList=x,1.20.1-","-Dunknown=${nope}"],
      "game":["--username","${auth_player_name}","--accessToken","${auth_access_token}",
              "--session","${auth_session}","--xuid","${auth_xuid}","--type","${version_type}",
              {"rules":[{"action":"allow","features":{"has_custom_resolution":true}}],
               "value":["--width","${resolution_width}"]},
              {"rules":[{"action":"allow","features":{"is_quick_play_singleplayer":true}}],
               "value":["--quickPlaySingleplayer","${quickPlaySingleplayer}"]},
              {"rules":[{"action":"allow","features":{"is_quick_play_multiplayer":true}}],
               "value":["--quickPlayMultiplayer","${quickPlayMultiplayer}"]}]}})");
  instance.jvm_args = "-Dmine=1";
  instance.game_args = "--demo";
  // The document asks for the width alone, so no --height may be added on top.
  instance.window = {true, 800, 600, false};
  (void)update_settings(folders(*app.state), [](Settings& s) { s.default_jvm_args = "-Dall=1"; });
  // A server of blanks counts as none, which leaves the world to quick play.
  auto args = build(LaunchOptions{"My World", "  "});
  ASSERT_TRUE(args) << args.error().display();
  std::string cp = data("libraries/a/b/1/b-1.jar") + ":" + installed.client_jar.string();
  EXPECT_EQ(*args, (std::vector<std::string>{
                       "-Xmx2048M",
                       "-Xms1024M",
                       "-Dall=1",
                       "-Dmine=1",
                       "-Dlog4j2.formatMsgNoLookups=true",
                       "-cp",
                       cp,
                       "-DignoreList=bootstraplauncher,client-extra,1.20.1.jar,1.20.1-forge.jar",
                       "-DignoreList=x,1.20.1-",
                       "-Dunknown=${nope}",
                       "-Dlog4j.configurationFile=" + data("assets/log_configs/client-1.12.xml"),
                       "net.Main",
                       "--username",
                       "Steve",
                       "--accessToken",
                       "tok",
                       "--session",
                       "token:tok:uuid-1",
                       "--xuid",
                       "0",
                       "--type",
                       "snapshot",
                       "--width",
                       "800",
                       "--quickPlaySingleplayer",
                       "My World",
                       "--demo"}));

  // A server wins over the world, through quick play.
  auto joined = build(LaunchOptions{"My World", " mc.example:25570 "});
  ASSERT_TRUE(joined);
  // The address is trimmed and handed over whole, port included, and the instance's own game
  // arguments still come last.
  EXPECT_EQ(std::vector<std::string>(joined->end() - 3, joined->end()),
            (std::vector<std::string>{"--quickPlayMultiplayer", "mc.example:25570", "--demo"}));
}

TEST_F(CommandLine, LegacyVersionWithServerFallback) {
  // The double space must not produce an empty argument. Both argument lists are empty, so the
  // library path and class path come from the builder, and the index name falls back to assets, as
  // there is no assetIndex.
  version(R"({"id":"1.6.4","mainClass":"net.minecraft.client.main.Main",
    "minecraftArguments":"--username ${auth_player_name}  --gameDir ${game_directory} --assetIndex ${assets_index_name}",
    "assets":"legacy","arguments":{"game":[],"jvm":[]}})");
  instance.window = {true, 854, 480, false};
  // Text after the colon is split off only if it is a valid port. abc and 70000, which exceeds
  // 65535, stay part of the host, and the port becomes 25565.
  struct Case {
    const char* server;
    std::vector<std::string> tail;
  } cases[] = {
      {"myserver:25570", {"--server", "myserver", "--port", "25570"}},
      {"myserver:abc", {"--server", "myserver:abc", "--port", "25565"}},
      {"myserver:70000", {"--server", "myserver:70000", "--port", "25565"}},
      {":25570", {"--server", "", "--port", "25570"}},
  };
  for (const auto& c : cases) {
    auto args = build(LaunchOptions{std::nullopt, c.server});
    ASSERT_TRUE(args);
    auto main = std::find(args->begin(), args->end(), "net.minecraft.client.main.Main");
    ASSERT_NE(main, args->end());
    // Counts back from the main class: class path, -cp, then the library path.
    EXPECT_EQ(*(main - 3), "-Djava.library.path=" + installed.natives_dir.string());
    std::vector<std::string> after(main + 1, args->end());
    std::vector<std::string> want{
        "--username",   "Steve",
        "--gameDir",    resolve_game_dir(folders(*app.state), instance).string(),
        "--assetIndex", "legacy",
        "--width",      "854",
        "--height",     "480"};
    want.insert(want.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(after, want) << c.server;
  }
  instance.window = {true, 854, 480, true};
  auto full = build();
  ASSERT_TRUE(full);
  EXPECT_EQ(full->back(), "--fullscreen");
  // Fullscreen takes the place of the window size, though 854 by 480 is still set.
  EXPECT_EQ(std::count(full->begin(), full->end(), "--width"), 0);
}

}  // namespace
}  // namespace quarn
