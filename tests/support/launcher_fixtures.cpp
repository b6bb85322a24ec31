/*
 * Builds, under one set of base folders, small made-up installs of several Minecraft launchers,
 * and lists trees of files so they can be compared. lay_out_launcher_home first works out each
 * folder from the three bases and then passes the result to one function per group of launchers,
 * which write settings, instance records and game files. Many file contents are short marks, such
 * as "left behind" or "stale", that tell where a file came from. The folders must be fresh: making
 * the pipe, the link or the tables a second time throws.
 */
#include "support/launcher_fixtures.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <stdexcept>

#include "support/temp_dir.hpp"

namespace quarn::testing {

namespace fs = std::filesystem;

namespace {

// Two worlds (one with a session lock) and a folder that is no world.
void lay_out_saves(const fs::path& game) {
  write_text(game / "saves/World One/level.dat", "level-one");
  write_text(game / "saves/World One/session.lock", "lock");
  write_text(game / "saves/World One/region/r.0.0.mca", std::string(300, 'r'));
  write_text(game / "saves/World Two/level.dat", "level-two");
  write_text(game / "saves/World Two/SESSION.LOCK", "kept");
  write_text(game / "saves/not a world/readme.txt", "no level");
}

void lay_out_prism(LauncherHome& h) {
  // The relative InstanceDir counts from this folder: the instances below are laid out in
  // custom-instances under h.prism.
  write_text(h.prism / "prismlauncher.cfg", "[General]\nInstanceDir=custom-instances\n");
  const fs::path fabric = h.prism_fabric();
  // The values try a parser's edges: a quoted name with outer spaces, a number with a plus sign, a
  // height that is no number, and a second name in another section. After both layers of escaping,
  // JvmArgs holds two arguments, -XX:+UseG1GC and -Dquarn=yes, the second in quotes.
  write_text(fabric / "instance.cfg",
             "[General]\n"
             "InstanceType=OneSix\n"
             "name=\"  Fabric Pack  \"\n"
             "totalTimePlayed=+3600\n"
             "lastLaunchTime=1700000000000\n"
             "OverrideMemory=true\n"
             "MaxMemAlloc=1024\n"
             "OverrideJavaArgs=true\n"
             "JvmArgs=\"-XX:+UseG1GC \\\"-Dquarn=yes\\\"\"\n"
             "OverrideWindow=true\n"
             "MinecraftWinWidth=1280\n"
             "MinecraftWinHeight=abc\n"
             "[UI]\n"
             "name=Not this one\n");
  write_text(fabric / "mmc-pack.json",
             R"({"components":[{"uid":"net.minecraft","version":"1.20.1"},)"
             R"({"uid":"net.fabricmc.fabric-loader","cachedVersion":"0.15.3"}]})");
  // Prism 9 plays in "minecraft"; the ".minecraft" it played in before it
  // was upgraded stays beside it, stale.
  const fs::path game = fabric / "minecraft";
  write_text(fabric / ".minecraft/mods/stale.jar", "stale");
  write_text(fabric / ".minecraft/saves/Stale World/level.dat", "stale");
  // Five kinds of entry: a plain jar, one with a capital extension, a disabled one, a zip, and a
  // folder whose name ends in .jar.
  write_text(game / "mods/a.jar", "aaaa");
  write_text(game / "mods/B.JAR", "bbbb");
  write_text(game / "mods/c.jar.disabled", "cccc");
  write_text(game / "mods/d.zip", "dddd");
  write_text(game / "mods/e.jar/inside.txt", "eeee");
  lay_out_saves(game);
  // This logs folder lies inside config, unlike LOGS below, which sits at the top of the game
  // folder and is marked as left behind; matching the name at every depth would mix them up.
  write_text(game / "config/logs/kept.txt", "a config folder named logs");
  write_text(game / "options.txt", "fov:0.5\n");
  write_text(game / "LOGS/latest.log", "left behind");
  write_text(game / "natives/lwjgl.so", "left behind");
  write_text(game / "crash-reports/crash.txt", "left behind");
  write_text(game / "launcher_log.txt", "left behind");
  // Opening a pipe for reading normally blocks until a writer comes, so code that copies or reads
  // this tree has to check the file type first.
  make_fifo(game / "pipe");
  // The link leads out of the instance to a folder with a 4096-byte file, so following it shows up
  // as extra files or size.
  fs::create_directory_symlink(h.outside, game / "outside-link");

  const fs::path old = h.prism / "custom-instances/old-world";
  write_text(old / "instance.cfg", "name=Old World\nInstanceType=OneSix\n");
  write_text(old / "mmc-pack.json",
             R"({"components":[{"uid":"net.minecraft","version":"1.8.9"}]})");
  write_text(old / "minecraft/saves/Classic/level.dat", "classic");
  // No instance.cfg here, so the name can't come from one; the pack file alone gives the versions.
  const fs::path pack_only = h.prism / "custom-instances/pack-only";
  write_text(pack_only / "mmc-pack.json",
             R"({"components":[{"uid":"net.minecraft","version":"1.19.2"},)"
             R"({"uid":"org.quiltmc.quilt-loader","version":"0.19.0"}]})");
  write_text(pack_only / ".minecraft/options.txt", "quilt");
  // The reverse case: an instance.cfg of type Legacy and no pack file, so no game version is
  // stated.
  const fs::path legacy = h.prism / "custom-instances/legacy";
  write_text(legacy / "instance.cfg", "InstanceType=Legacy\nname=Legacy\n");
  write_text(legacy / ".minecraft/options.txt", "old");
  // Not an instance folder at all.
  write_text(h.prism / "custom-instances/_LAUNCHER_TEMP/note.txt", "temp");

  // InstanceDir points outside PolyMC's own folder this time, and no section header stands above
  // it.
  write_text(h.polymc / "polymc.cfg", "InstanceDir=" + h.polymc_instances.string() + "\n");
  write_text(h.polymc_instances / "poly-forge/instance.cfg", "name=Poly Forge\n");
  write_text(h.polymc_instances / "poly-forge/mmc-pack.json",
             R"({"components":[{"uid":"net.minecraft","version":"1.20.1"},)"
             R"({"uid":"net.minecraftforge","version":"47.2.0"}]})");
  write_text(h.polymc_instances / "poly-forge/.minecraft/mods/forge-mod.jar", "forge");
  // PolyMC plays in ".minecraft" whatever lies beside it.
  write_text(h.polymc_instances / "poly-forge/minecraft/mods/not-this.jar", "not this");

  // InstanceDir is only blanks, and the instance lies in the folder named instances.
  write_text(h.prism_flatpak / "prismlauncher.cfg", "[General]\nInstanceDir=  \n");
  write_text(h.prism_flatpak / "instances/flat-neo/instance.cfg", "name=Flat Neo\n");
  write_text(h.prism_flatpak / "instances/flat-neo/mmc-pack.json",
             R"({"components":[{"uid":"net.minecraft","version":"1.21.1"},)"
             R"({"uid":"net.neoforged","version":"21.1.77"}]})");
  write_text(h.prism_flatpak / "instances/flat-neo/.minecraft/mods/neo.jar", "neo");
}

void lay_out_curseforge(const LauncherHome& h) {
  const fs::path forge = h.curseforge / "Forge Pack";
  // The file starts with a UTF-8 byte order mark, which is not part of the JSON and has to be
  // skipped.
  write_text(forge / "minecraftinstance.json",
             "\xEF\xBB\xBF"
             R"({"name":"Forge Pack","gameVersion":"1.20.1",)"
             R"("baseModLoader":{"name":"forge-47.2.0","minecraftVersion":"1.20.1"},)"
             R"("lastPlayed":"2024-01-02T03:04:05.678Z","isMemoryOverride":true,)"
             R"("allocatedMemory":1024})");
  write_text(forge / "profileImage", "png");
  write_text(forge / ".curseclient", "client");
  write_text(forge / "mods/curse.jar", "curse");
  write_text(forge / "options.txt", "curse options");
}

void lay_out_atlauncher_gdlauncher(const LauncherHome& h) {
  const fs::path atl = h.atlauncher / "AtlFabric";
  // The two version fields disagree, 1.20.1 in id and 1.19 in minecraftVersion, so a test can tell
  // which was read.
  write_text(atl / "instance.json",
             R"({"id":"1.20.1","minecraftVersion":"1.19","launcher":{"name":"ATL Fabric",)"
             R"("loaderVersion":{"type":"Fabric","version":"0.15.3"},)"
             R"("lastPlayed":"2024-02-03T04:05:06Z","totalPlayTime":7200,"maximumMemory":1024}})");
  for (const char* left : {"bin/b", "libraries/l", "versions/v", "assets/a", "disabledmods/d.jar"})
    write_text(atl / left, "left behind");
  write_text(atl / "mods/atl.jar", "atl");

  const fs::path gd = h.gdlauncher / "GdQuilt";
  // The second loader has no version, and the game files lie one level down in instance.
  write_text(gd / "instance.json",
             R"({"name":"GD Quilt","game_configuration":{"version":{"Standard":{)"
             R"("release":"1.20.4","modloaders":[{"type_":"Quilt","version":"0.23.0"},)"
             R"({"type_":"Forge"}]}}},"seconds_played":600})");
  write_text(gd / "instance/mods/gd.jar", "gd");
  write_text(h.gdlauncher / "GdUnlaunched/instance.json",
             R"({"name":"GD Unlaunched","game_configuration":{"version":{"Standard":{)"
             R"("release":"1.20.4"}}}})");

  const fs::path next = h.gdlauncher_next / "GdOld";
  // The name field says ignored while the folder is GdOld, so a test can tell which of the two was
  // used.
  write_text(next / "config.json",
             R"({"loader":{"mcVersion":"1.16.5","loaderType":"forge","loaderVersion":"36.2.39"},)"
             R"("timePlayed":300,"javaMemory":1024,"name":"ignored"})");
  write_text(next / "mods/old.jar", "old");
}

void lay_out_modrinth(const LauncherHome& h) {
  // Rows and folders do not match one to one: nameless has a row with a NULL name and no folder,
  // json-only a folder and no row. The profile.json files carry another name and version than the
  // rows, so a result of 1.19.4 shows that the file was read and not the database.
  make_sqlite_db(
      h.modrinth / "app.db",
      {"CREATE TABLE profiles (path TEXT, name TEXT, game_version TEXT, mod_loader TEXT, "
       "mod_loader_version TEXT, icon_path TEXT)",
       "INSERT INTO profiles VALUES ('fabric-profile', 'Fabric Profile', '1.20.1', 'fabric', "
       "'stable', NULL)",
       "INSERT INTO profiles VALUES ('plain-profile', 'Plain Profile', '1.20.4', NULL, NULL, NULL)",
       "INSERT INTO profiles VALUES ('nameless', NULL, '1.20.1', 'fabric', '0.15.3', NULL)"});
  for (const char* p : {"fabric-profile", "plain-profile", "json-only"})
    write_text(h.modrinth / "profiles" / p / "profile.json",
               R"({"metadata":{"name":"From the file","game_version":"1.19.4"}})");
  write_text(h.modrinth / "profiles/fabric-profile/mods/mr.jar", "mr");
  write_text(h.modrinth / "profiles/plain-profile/saves/Plain/level.dat", "plain");

  // The database opens but has no profiles table, so a query for it fails and the profile is
  // described by profile.json alone.
  make_sqlite_db(h.theseus / "app.db", {"CREATE TABLE settings (key TEXT, value TEXT)"});
  write_text(h.theseus / "profiles/json-profile/profile.json",
             R"({"metadata":{"name":"Json Profile","game_version":"1.20.2","loader":"quilt",)"
             R"("loader_version":{"id":"0.22.0"}}})");
  write_text(h.theseus / "profiles/json-profile/options.txt", "json");
}

void lay_out_minecraft(const LauncherHome& h) {
  // The lastVersionId forms differ: the Fabric one puts the loader first and the game last
  // (0.15.7, then 1.20.4), the Forge one the game first (1.20.1, then 47.2.0), and the NeoForge
  // ones hold no separate game version. Two entries name a moving target instead of a version, one
  // name is only blanks, and one key holds a # sign.
  write_text(
      h.minecraft / "launcher_profiles.json",
      R"({"profiles":{)"
      R"("a-latest":{"type":"latest-release"},)"
      R"("b-fabric":{"name":"Fabric 1.20.4","type":"custom",)"
      R"("lastVersionId":"fabric-loader-0.15.7-1.20.4","lastUsed":"2024-03-01T10:00:00Z",)"
      R"("javaArgs":"-Xmx1G -XX:+UseG1GC"},)"
      R"("c-forge":{"name":"Forge Own Folder","type":"custom",)"
      R"("lastVersionId":"1.20.1-forge-47.2.0","gameDir":"forge-dir"},)"
      R"("d-optifine":{"name":"   ","type":"custom","lastVersionId":"1.20.1-OptiFine_HD_U_I6"},)"
      R"("e-neo#x":{"name":"Neo","lastVersionId":"neoforge-21.1.77"},)"
      R"("f-snapshot":{"lastVersionId":"latest-snapshot"},)"
      R"("g-unknown":{"name":"Unknown Neo","lastVersionId":"neoforge-19.0.1"}}})");
  write_text(h.minecraft / "launcher_log.txt", "left behind");
  write_text(h.minecraft / "launcher_accounts.json", "{}");
  write_text(h.minecraft / "versions/1.20.1/1.20.1.json", "{}");
  write_text(h.minecraft / "libraries/lib.jar", "lib");
  write_text(h.minecraft / "assets/indexes/5.json", "{}");
  write_text(h.minecraft / "saves/Shared/level.dat", "shared");
  write_text(h.minecraft / "resourcepacks/pack.zip", "pack");
  write_text(h.minecraft / "mods/shared-mod.jar", "shared mod");
  write_text(h.minecraft / "config/shared.toml", "shared config");
  write_text(h.minecraft / "options.txt", "shared options");
  write_text(h.minecraft / "servers.dat", "servers");
  // The Forge profile's relative gameDir leads here, so its files are kept apart from the shared
  // ones above.
  write_text(h.minecraft / "forge-dir/mods/own.jar", "own mod");
  write_text(h.minecraft / "forge-dir/config/own.toml", "own config");
  write_text(h.minecraft / "forge-dir/versions/x.json", "left behind");

  write_text(h.plain / "saves/Lunar World/level.dat", "lunar");
  write_text(h.plain / "options.txt", "lunar options");
  write_text(h.plain / "mods/lunar.jar", "left behind");
  write_text(h.plain / "logs/latest.log", "left behind");
}

}  // namespace

LauncherBases LauncherBases::under(const fs::path& home) {
  return {home, home / ".local/share", home / ".config"};
}

fs::path LauncherHome::prism_fabric() const {
  return prism / "custom-instances/fabric-pack";
}

std::vector<fs::path> LauncherHome::launcher_folders() const {
  return {prism,      polymc,     polymc_instances, prism_flatpak, curseforge,
          atlauncher, gdlauncher, gdlauncher_next,  modrinth,      theseus,
          minecraft,  plain,      outside};
}

LauncherHome lay_out_launcher_home(const fs::path& home) {
  return lay_out_launcher_home(LauncherBases::under(home));
}

LauncherHome lay_out_launcher_home(const LauncherBases& bases) {
  LauncherHome h;
  h.bases = bases;
  h.prism = bases.data / "PrismLauncher";
  h.polymc = bases.data / "PolyMC";
  h.polymc_instances = bases.home / "polymc-elsewhere";
  h.prism_flatpak = bases.home / ".var/app/org.prismlauncher.PrismLauncher/data/PrismLauncher";
  h.curseforge = bases.home / "curseforge/minecraft/Instances";
  h.atlauncher = bases.data / "ATLauncher/instances";
  h.gdlauncher = bases.config / "gdlauncher_carbon/data/instances";
  h.gdlauncher_next = bases.config / "gdlauncher_next/instances";
  h.modrinth = bases.data / "ModrinthApp";
  h.theseus = bases.config / "com.modrinth.theseus";
  h.minecraft = bases.home / ".minecraft";
  h.plain = bases.home / "lunar-mc";
  h.outside = bases.home / "outside";
  write_text(h.outside / "big.bin", std::string(4096, 'o'));
  lay_out_prism(h);
  lay_out_curseforge(h);
  lay_out_atlauncher_gdlauncher(h);
  lay_out_modrinth(h);
  lay_out_minecraft(h);
  return h;
}

void make_sqlite_db(const fs::path& file, const std::vector<std::string>& statements,
                    bool leave_wal) {
  fs::create_directories(file.parent_path());
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite open failed");
  auto run = [db](const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::string why = message ? message : "?";
      sqlite3_free(message);
      throw std::runtime_error("sqlite: " + why + " in " + sql);
    }
  };
  run("PRAGMA journal_mode=WAL");
  // By default SQLite moves the log into the main file once it grows long and again when the last
  // connection closes. Turning both off leaves the rows in the -wal file, so a copy of the main
  // file alone would miss them.
  if (leave_wal) {
    run("PRAGMA wal_autocheckpoint=0");
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  for (const auto& s : statements) run(s);
  sqlite3_close(db);
}

std::map<std::string, std::string> tree_listing(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string rel = fs::relative(it->path(), root).string();
    // symlink_status describes the link and not its target, so a link is caught before the folder
    // and file tests. A pipe falls through to "other" and is not opened. A mod file holding aaaa
    // is listed as "file 4 aaaa".
    const auto status = it->symlink_status();
    if (fs::is_symlink(status))
      out[rel] = "link " + fs::read_symlink(it->path()).string();
    else if (fs::is_directory(status))
      out[rel] = "folder";
    else if (fs::is_regular_file(status))
      out[rel] = "file " + std::to_string(fs::file_size(it->path())) + " " + read_text(it->path());
    else
      out[rel] = "other";
  }
  return out;
}

// Keeps the paths whose entry starts with "file ", so links, folders and pipes drop out.
std::set<std::string> files_below(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& [path, what] : tree_listing(root))
    if (what.starts_with("file ")) out.insert(path);
  return out;
}

void make_fifo(const fs::path& path) {
  fs::create_directories(path.parent_path());
  if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
}

}  // namespace quarn::testing
