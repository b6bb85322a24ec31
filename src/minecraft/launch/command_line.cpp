/*
 * Assembles the argument list for one game; it starts no process itself. build_launch_command
 * checks the memory setting, works out features, classpath and placeholder values, then appends
 * the pieces in a fixed order: heap and JVM flags, the version's JVM arguments, logging, main
 * class, game arguments. That order matters because Java passes whatever follows the main class to
 * the game. The splitting helpers turn stored texts into single arguments and share next_char, so
 * that white space is recognised by character and not by byte.
 */
#include "minecraft/launch/command_line.hpp"

#include <algorithm>

#include "instances/store.hpp"
#include "java/discovery.hpp"
#include "minecraft/install/arguments.hpp"
#include "minecraft/install/library_paths.hpp"
#include "minecraft/install/rules.hpp"
#include "platform/fs.hpp"
#include "platform/os_facts.hpp"
#include "platform/real_paths.hpp"
#include "platform/system_memory.hpp"
#include "state/settings_store.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

// Splits `text` at one UTF-8 character; false at the end.
bool next_char(std::string_view text, std::size_t& at, std::string_view& ch, char32_t& cp) {
  if (at >= text.size()) return false;
  unsigned char c = static_cast<unsigned char>(text[at]);
  // The high bits of the first byte give the length: 110 means two bytes, 1110 three, 11110 four.
  // Anything else advances by one byte, so malformed text cannot stall the loop.
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  // A character cut off by the end of the text is taken byte by byte, which keeps the reads below
  // in range.
  if (at + n > text.size()) n = 1;
  ch = text.substr(at, n);
  cp = n == 1 ? c : 0;
  if (n > 1) {
    // The mask keeps the payload bits of the first byte. For C3 A9, n is 2, C3 & 1F gives 3, and
    // (3 << 6) | 29 gives E9.
    cp = c & (0xFF >> (n + 1));
    for (std::size_t i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(ch[i]) & 0x3F);
  }
  at += n;
  return true;
}

// Runs of white space produce no empty pieces, and quotes are ordinary characters here, unlike in
// split_jvm_args.
std::vector<std::string> split_ws(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  std::size_t at = 0;
  std::string_view ch;
  char32_t cp;
  while (next_char(text, at, ch, cp)) {
    if (is_unicode_ws(cp)) {
      if (!cur.empty()) out.push_back(std::move(cur));
      // A moved-from string has an unspecified value, so it is cleared before reuse.
      cur.clear();
    } else {
      cur += ch;
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

bool is_port(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return false;
  unsigned v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
    // Checking after each digit keeps v from overflowing however long the text is. 65535 passes
    // and 65536 does not.
    if (v > 65535) return false;
  }
  return true;
}

// Only conditional arguments are searched. A version without an argument list, or one naming the
// option only as a plain string, counts as not supporting it.
bool supports_quick_play(const VersionJson& v) {
  if (!v.arguments) return false;
  for (const auto& a : v.arguments->game)
    if (const auto* c = std::get_if<ConditionalArg>(&a)) {
      auto values = string_or_list(c->value);
      if (std::find(values.begin(), values.end(), "--quickPlaySingleplayer") != values.end())
        return true;
    }
  return false;
}

}  // namespace

// Quotes may open in the middle of a word: -Dx="a b" becomes the single argument -Dx=a b. An
// unclosed quote runs to the end of the text.
std::vector<std::string> split_jvm_args(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  // started records that an argument has begun even if it holds no text, so a pair of quotes with
  // nothing between them yields an empty argument.
  bool quoted = false, started = false;
  std::size_t at = 0;
  std::string_view ch;
  char32_t cp;
  while (next_char(text, at, ch, cp)) {
    if (cp == '"') {
      quoted = !quoted;
      started = true;
    } else if (!quoted && is_unicode_ws(cp)) {
      if (started) out.push_back(std::move(cur));
      cur.clear();
      started = false;
    } else {
      cur += ch;
      started = true;
    }
  }
  if (started) out.push_back(std::move(cur));
  return out;
}

std::vector<std::string> jvm_preset_flags(std::string_view preset, std::uint32_t m) {
  // The unlock flag has to come before the experimental G1 options, or the JVM refuses to start.
  static constexpr const char* kG1 =
      "-XX:+UnlockExperimentalVMOptions -XX:+UseG1GC -XX:G1NewSizePercent=20 "
      "-XX:G1ReservePercent=20 -XX:MaxGCPauseMillis=50 -XX:G1HeapRegionSize=32M";
  if (preset == "none" || preset == "custom") return {};
  if (preset == "low-latency") {
    // Java 21 and 22 need ZGenerational to get the generational collector; from 23 on it is the
    // default mode of ZGC. Below 17 this preset falls through to the G1 flags, as an unknown
    // preset name does.
    if (m == 21 || m == 22) return split_ws("-XX:+UseZGC -XX:+ZGenerational -XX:+AlwaysPreTouch");
    if (m >= 23) return split_ws("-XX:+UseZGC -XX:+AlwaysPreTouch");
    if (m >= 17) return split_ws("-XX:+UseZGC");
  }
  return split_ws(kG1);
}

std::uint32_t runtime_java_major(const fs::path& java, std::uint32_t fallback) {
  // A link such as /usr/bin/java names the runtime only through its target.
  const fs::path exe = canonical_path(java).value_or(java);
  // For /opt/jdk/bin/java this gives /opt/jdk, and the file read is /opt/jdk/release.
  fs::path home = exe.parent_path().parent_path();
  auto text = read_file(home / "release");
  if (text) {
    std::string_view rest = *text;
    while (!rest.empty()) {
      auto nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl);
      rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (!line.starts_with("JAVA_VERSION=")) continue;
      // 13 is the length of "JAVA_VERSION=". The first such line decides, even if later ones
      // differ.
      std::string_view v = line.substr(13);
      while (v.starts_with('"')) v.remove_prefix(1);
      while (v.ends_with('"')) v.remove_suffix(1);
      return java_major(v);
    }
  }
  return java_major(std::to_string(fallback));
}

Result<std::vector<std::string>> build_launch_command(const Folders& folders,
                                                      const Instance& instance,
                                                      const InstalledVersion& installed,
                                                      const LaunchAuth& auth,
                                                      const LaunchOptions& options) {
  return build_launch_command(folders, instance, installed, auth, options,
                              CommandLineInputs{total_memory_bytes()});
}

Result<std::vector<std::string>> build_launch_command(
    const Folders& folders, const Instance& instance, const InstalledVersion& installed,
    const LaunchAuth& auth, const LaunchOptions& options, const CommandLineInputs& inputs) {
  Settings settings = clone_settings(folders);
  const VersionJson& v = installed.version;
  const OsFacts& facts = os_facts();
  const std::string sep(1, facts.classpath_separator);

  std::uint32_t r = instance.memory_mb.value_or(settings.default_memory_mb);
  std::uint64_t t = inputs.total_memory_bytes >> 20;
  // Leaves 512 MB to the rest of the system. With 8192 MB in total, 7680 is accepted and 7681
  // refused. The comparison with 512 comes first because the unsigned subtraction would wrap
  // around on a smaller machine.
  std::uint64_t room = t < 512 ? 0 : t - 512;
  if (r > room)
    return fail(Error::msg("This instance is set to use " + std::to_string(r) +
                           " MB of memory but the computer only has " + std::to_string(t) +
                           " MB. Lower it in the instance settings."));

  // The major version in the document is only the fallback for what the runtime itself reports.
  // The result serves only to choose the preset flags.
  std::uint32_t m =
      runtime_java_major(installed.java, v.java_version ? v.java_version->major_version : 8);

  // A server of nothing but white space counts as none. A real one takes precedence over a chosen
  // world.
  std::string server(trim_unicode_ws(options.server.value_or("")));
  bool has_server = !server.empty();
  bool has_world = !has_server && options.world.has_value();
  bool quick = supports_quick_play(v);
  // These flags decide which conditional arguments expand_arguments lets through. Fullscreen
  // overrides a custom window size, and the quick play flags stay off for a game that lacks the
  // option.
  FeatureFlags features;
  features.has_custom_resolution = instance.window.custom && !instance.window.fullscreen;
  features.has_quick_plays_support = quick;
  features.is_quick_play_singleplayer = quick && has_world;
  features.is_quick_play_multiplayer = quick && has_server;

  fs::path data = game_data_dir(folders);
  fs::path libraries = data / "libraries";
  fs::path assets = data / "assets";
  fs::path game_dir = resolve_game_dir(folders, instance);

  std::vector<std::string> cp;
  for (const auto& lib : v.libraries) {
    // Libraries are judged with all features off, so window or quick play choices do not alter the
    // classpath.
    if (!rules_allow(lib.rules, FeatureFlags{}, facts)) continue;
    auto art = library_artifact(lib, "https://libraries.minecraft.net/");
    if (!art) continue;
    std::string entry = path_text(libraries / art->path);
    // Java searches the classpath in order, so a repeated path keeps its first position.
    if (std::find(cp.begin(), cp.end(), entry) == cp.end()) cp.push_back(std::move(entry));
  }
  cp.push_back(path_text(installed.client_jar));
  std::string classpath;
  for (std::size_t i = 0; i < cp.size(); ++i) classpath += (i ? sep : "") + cp[i];

  LaunchVariables vars;
  auto put = [&](const char* k, std::string value) { vars[k] = std::move(value); };
  put("auth_player_name", auth.name);
  put("version_name", v.id);
  put("game_directory", path_text(game_dir));
  put("assets_root", path_text(assets));
  // Prefers the id of the asset index, then the plain assets name, then the empty text.
  put("assets_index_name", v.asset_index ? v.asset_index->id : v.assets.value_or(""));
  put("auth_uuid", auth.uuid);
  put("auth_access_token", auth.access_token);
  put("auth_session", "token:" + auth.access_token + ":" + auth.uuid);
  put("clientid", "");
  put("auth_xuid", auth.xuid);
  put("user_type", auth.user_type);
  put("user_properties", "{}");
  put("version_type", v.type.value_or("release"));
  put("natives_directory", path_text(installed.natives_dir));
  put("launcher_name", "quarn");
  put("launcher_version", QUARN_VERSION);
  put("classpath", classpath);
  put("classpath_separator", sep);
  put("library_directory", path_text(libraries));
  put("resolution_width", std::to_string(instance.window.width));
  put("resolution_height", std::to_string(instance.window.height));
  put("game_assets", path_text(installed.assets_dir.value_or(assets)));
  put("quickPlayPath", path_text(game_dir / "quickPlay" / "quarn.json"));
  put("quickPlaySingleplayer", has_world ? *options.world : "");
  put("quickPlayMultiplayer", has_server ? server : "");
  put("quickPlayRealms", "");

  std::vector<std::string> args;
  auto append = [&](std::vector<std::string> more) {
    args.insert(args.end(), std::make_move_iterator(more.begin()),
                std::make_move_iterator(more.end()));
  };
  args.push_back("-Xmx" + std::to_string(r) + "M");
  // The starting heap is capped at 1024 MB and never exceeds the maximum: 4096 gives -Xmx4096M
  // -Xms1024M, while 512 gives 512 for both.
  args.push_back("-Xms" + std::to_string(std::min<std::uint32_t>(r, 1024)) + "M");
  append(jvm_preset_flags(instance.jvm_preset, m));
  // The instance's arguments follow the global ones. For a repeated option such as -Xmx the JVM
  // takes the last, so the more specific setting wins.
  append(split_jvm_args(settings.default_jvm_args));
  append(split_jvm_args(instance.jvm_args));
  args.push_back("-Dlog4j2.formatMsgNoLookups=true");
  // A version with its own JVM list has to bring the classpath and natives options in it; they are
  // added here only when that list is absent or empty.
  if (v.arguments && !v.arguments->jvm.empty()) {
    auto jvm = expand_arguments(v.arguments->jvm, features, vars, facts);
    std::string jar_name = installed.client_jar.filename().string();
    if (!jar_name.empty())
      for (auto& a : jvm) {
        if (!a.starts_with("-DignoreList=")) continue;
        bool covered = false;
        std::string_view list = std::string_view(a).substr(13);
        while (true) {
          auto comma = list.find(',');
          std::string_view piece = list.substr(0, comma);
          // An entry covers the client jar if the jar's name begins with it: "1.20" covers
          // 1.20.1.jar. Empty entries are skipped because every name begins with the empty text.
          if (!piece.empty() && std::string_view(jar_name).starts_with(piece)) covered = true;
          if (comma == std::string_view::npos) break;
          list.remove_prefix(comma + 1);
        }
        // Appended only after the scan, since list is a view into this same string and growing it
        // could leave the view dangling.
        if (!covered) a += "," + jar_name;
      }
    append(std::move(jvm));
  } else {
    args.push_back("-Djava.library.path=" + path_text(installed.natives_dir));
    args.push_back("-cp");
    args.push_back(classpath);
  }
  if (v.logging && v.logging->client) {
    fs::path config = data / "assets" / "log_configs" / v.logging->client->file.id;
    args.push_back(substitute_placeholders(v.logging->client->argument,
                                           LaunchVariables{{"path", path_text(config)}}));
  }
  if (!v.main_class) return fail(Error::msg("Version has no main class"));
  args.push_back(*v.main_class);

  // The older single text is used only when the argument list is absent or has no game entries;
  // when both are filled, the list wins and the text is ignored.
  bool game_list = v.arguments && !v.arguments->game.empty();
  if (!v.minecraft_arguments) {
    if (v.arguments) append(expand_arguments(v.arguments->game, features, vars, facts));
  } else if (game_list) {
    append(expand_arguments(v.arguments->game, features, vars, facts));
  } else {
    // Splitting comes before substitution, so a game folder or world name with spaces stays one
    // argument.
    for (const auto& piece : split_ws(*v.minecraft_arguments))
      args.push_back(substitute_placeholders(piece, vars));
    // The older text has no conditional entries to react to the resolution feature, so the size is
    // added by hand.
    if (features.has_custom_resolution) {
      append({"--width", std::to_string(instance.window.width), "--height",
              std::to_string(instance.window.height)});
    }
  }
  if (instance.window.fullscreen) args.push_back("--fullscreen");
  // Without quick play the server goes in as separate host and port options. "host:25570" is split
  // at the last colon, "host" gets port 25565, and "host:abc" stays whole as the host because abc
  // is no port.
  if (has_server && !quick) {
    std::string host = server, port = "25565";
    if (auto colon = server.rfind(':');
        colon != std::string::npos && is_port(std::string_view(server).substr(colon + 1))) {
      host = server.substr(0, colon);
      port = server.substr(colon + 1);
    }
    append({"--server", host, "--port", port});
  }
  append(split_jvm_args(instance.game_args));
  return args;
}

}  // namespace quarn
