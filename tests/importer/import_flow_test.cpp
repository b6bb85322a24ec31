// Finding and importing other launchers' instances through the headless
// runner, on a home laid out as players have it (HOME and the XDG folders
// pointed at the fixture), with the game mirror for the latest release: the
// rows of the automatic and the picked-folder scans, one import from every
// source, a cancel and a failed copy, and the launchers' folders untouched
// afterwards.

#include <gtest/gtest.h>

#include <set>

#include "support/game_mirror.hpp"
#include "support/invoke_session.hpp"
#include "support/launcher_fixtures.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::files_below;
using testing::InvokeSession;
using testing::TempDir;
using testing::write_text;

// Kept apart because the scan rows and a refusal must show the same words; kEveryRow joins it onto
// the row of "GD Unlaunched".
constexpr const char* kNoGameFolder =
    "This instance has no game folder yet. Launch it once in its own launcher, then import it.";

// The parts of a row the player reads, in one line.
std::string row_line(const Value& r) {
  // A null prints as "-", so a value that is absent stays distinct from one that is empty. "fabric
  // -" means no loader version is known, while a blank between bars is a gameVersion that is an
  // empty string. The other members are read with get and would throw on null, so a scan has to
  // fill them in each row.
  auto text = [](const Value& v) { return v.is_null() ? std::string("-") : v.get<std::string>(); };
  return r["source"].get<std::string>() + " | " + r["name"].get<std::string>() + " | " +
         r["gameVersion"].get<std::string>() + " | " + r["loader"].get<std::string>() + " " +
         text(r["loaderVersion"]) + " | mods " + std::to_string(r["modCount"].get<int>()) +
         " worlds " + std::to_string(r["worldCount"].get<int>()) + " played " +
         std::to_string(r["playTimeSecs"].get<int>()) + " | " + text(r["note"]) + " | " +
         text(r["problem"]);
}

std::vector<std::string> row_lines(const Value& rows) {
  std::vector<std::string> out;
  for (const Value& r : rows) out.push_back(row_line(r));
  return out;
}

std::vector<std::string> names_of(const Value& rows) {
  std::vector<std::string> out;
  for (const Value& r : rows)
    out.push_back(r["source"].get<std::string>() + ": " + r["name"].get<std::string>());
  return out;
}

// Returns a reference into rows, so the caller must keep rows alive while using it. Names match
// exactly, outer spaces included, and the first match wins. Without a match the test is marked
// failed and the static null gives the reference something valid to point at.
const Value& row_named(const Value& rows, const std::string& name) {
  for (const Value& r : rows)
    if (r["name"] == name) return r;
  static const Value none;
  ADD_FAILURE() << "no row " << name;
  return none;
}

// The files below a folder, by relative path.

std::uint64_t bytes_of(const fs::path& root, const std::set<std::string>& files) {
  // file_size throws for a path that doesn't exist, so a misspelt or missing fixture file ends the
  // test instead of counting as zero bytes.
  std::uint64_t total = 0;
  for (const auto& f : files) total += fs::file_size(root / f);
  return total;
}

// Each test gets a new fixture, and with it a home of its own. The members are initialised in the
// order written: h and data are built from home, so home has to stay above them.
struct ImportFlow : ::testing::Test {
  TempDir home;
  testing::GameMirror mirror;
  testing::LauncherHome h = testing::lay_out_launcher_home(home.path());
  // The launcher's own data folder when XDG_DATA_HOME is empty. own_instances counts here, so it
  // only tells something in tests that keep the default env().
  fs::path data = home / ".local/share/app.quarn.launcher";

  // The endpoints file is written on each call, before the session that gets its path is
  // constructed, because the arguments are evaluated first.
  std::vector<std::string> args() {
    write_text(home / "endpoints.json", mirror.endpoints_json());
    return {"--endpoints", (home / "endpoints.json").string()};
  }
  // XDG folders unset (empty counts so): their defaults under HOME.
  std::vector<std::string> env(std::vector<std::string> more = {}) {
    // The caller's entries win: a default is added only when no entry for that variable was
    // passed. env({"HOME=/x"}) therefore gains the two empty XDG entries but no second HOME.
    const std::string home_entry = "HOME=" + home.path().string();
    for (const std::string& entry :
         {home_entry, std::string("XDG_DATA_HOME="), std::string("XDG_CONFIG_HOME=")}) {
      // The name keeps its "=", so "HOME=" can't match a longer variable name that merely begins
      // with HOME.
      const std::string name = entry.substr(0, entry.find('=') + 1);
      if (std::none_of(more.begin(), more.end(),
                       [&](const auto& e) { return e.starts_with(name); }))
        more.push_back(entry);
    }
    return more;
  }
  std::size_t own_instances() const {
    std::error_code ec;
    std::size_t n = 0;
    // A missing instances folder sets ec and gives the end iterator, so the count is 0 instead of
    // an exception. Each entry counts, whatever it is, so a half-copied folder left behind would
    // be noticed too.
    for (fs::directory_iterator it(data / "instances", ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
      ++n;
    return n;
  }
  // Taken by value, so a listing made before the imports can be compared with one made after them.
  // The folder is the key, which lets a mismatch show whose tree changed.
  std::map<fs::path, std::map<std::string, std::string>> launcher_trees() const {
    std::map<fs::path, std::map<std::string, std::string>> out;
    for (const fs::path& f : h.launcher_folders()) out[f] = testing::tree_listing(f);
    return out;
  }
};

// Rows are ordered by source and then by name, ignoring case: "f-snapshot" stands before "Fabric
// 1.20.4" because "-" sorts before "a", where plain byte order would put the capital F first.
// Neighbouring literals join, so a lost comma would merge two rows into one. "  Fabric Pack  " has
// 4 mods, a.jar, B.JAR, c.jar.disabled and d.zip, since e.jar is a folder, and 2 worlds, since
// "not a world" has no level.dat.
const std::vector<std::string> kEveryRow = {
    "ATLauncher | ATL Fabric | 1.20.1 | fabric 0.15.3 | mods 1 worlds 0 played 7200 | - | -",
    "CurseForge | Forge Pack | 1.20.1 | forge 47.2.0 | mods 1 worlds 0 played 0 | - | -",
    "GDLauncher | GD Quilt | 1.20.4 | quilt 0.23.0 | mods 1 worlds 0 played 600 | - | -",
    std::string(
        "GDLauncher | GD Unlaunched | 1.20.4 | vanilla - | mods 0 worlds 0 played 0 | - | ") +
        kNoGameFolder,
    "GDLauncher | GdOld | 1.16.5 | forge 36.2.39 | mods 1 worlds 0 played 18000 | - | -",
    "Minecraft Launcher | d-optifine | 1.20.1 | vanilla - | mods 0 worlds 1 played 0 | OptiFine "
    "itself isn't carried over | -",
    "Minecraft Launcher | f-snapshot |  | vanilla - | mods 0 worlds 1 played 0 | Follows the "
    "latest snapshot | -",
    "Minecraft Launcher | Fabric 1.20.4 | 1.20.4 | fabric 0.15.7 | mods 1 worlds 1 played 0 | - | "
    "-",
    "Minecraft Launcher | Forge Own Folder | 1.20.1 | forge 47.2.0 | mods 1 worlds 0 played 0 | - "
    "| "
    "-",
    "Minecraft Launcher | Latest release |  | vanilla - | mods 0 worlds 1 played 0 | Follows the "
    "latest release | -",
    "Minecraft Launcher | Neo | 1.21.1 | neoforge 21.1.77 | mods 1 worlds 1 played 0 | - | -",
    "Minecraft Launcher | Unknown Neo |  | neoforge 19.0.1 | mods 1 worlds 1 played 0 | - | "
    "Couldn't tell which Minecraft version this uses.",
    "Modrinth App | Fabric Profile | 1.20.1 | fabric - | mods 1 worlds 0 played 0 | - | -",
    "Modrinth App | Json Profile | 1.20.2 | quilt 0.22.0 | mods 0 worlds 0 played 0 | - | -",
    "Modrinth App | Plain Profile | 1.20.4 | vanilla - | mods 0 worlds 1 played 0 | - | -",
    "PolyMC | Poly Forge | 1.20.1 | forge 47.2.0 | mods 1 worlds 0 played 0 | - | -",
    "Prism Launcher |   Fabric Pack   | 1.20.1 | fabric 0.15.3 | mods 4 worlds 2 played 3600 | - | "
    "-",
    "Prism Launcher | Flat Neo | 1.21.1 | neoforge 21.1.77 | mods 1 worlds 0 played 0 | - | -",
    "Prism Launcher | Legacy |  | vanilla - | mods 0 worlds 0 played 0 | - | This instance type "
    "isn't supported.",
    "Prism Launcher | Old World | 1.8.9 | vanilla - | mods 0 worlds 1 played 0 | - | -",
    "Prism Launcher | pack-only | 1.19.2 | quilt 0.19.0 | mods 0 worlds 0 played 0 | - | -",
};

TEST_F(ImportFlow, TheAutomaticScanFindsEveryLauncherOnceInOrder) {
  InvokeSession s(args(), env());
  // A null folder asks for the automatic scan; a string, even an empty one, is taken as a picked
  // folder.
  const Value rows = s.ok("find_external_instances", {{"folder", nullptr}});
  // Comparing whole vectors checks the order and also that no launcher's instance is listed twice.
  EXPECT_EQ(row_lines(rows), kEveryRow);

  // Sizes count what the import would copy: a link by its own size, never
  // its target; no logs, natives, crash reports or launcher files.
  const fs::path game = h.prism_fabric() / "minecraft";
  // The row keeps the name as the launcher stored it, with its outer spaces; the import test
  // expects the new instance to be called "Fabric Pack" without them.
  const Value& fabric = row_named(rows, "  Fabric Pack  ");
  EXPECT_EQ(fabric["path"], h.prism_fabric().string());
  EXPECT_EQ(
      fabric["sizeBytes"],
      bytes_of(game, {"mods/a.jar", "mods/B.JAR", "mods/c.jar.disabled", "mods/d.zip",
                      "mods/e.jar/inside.txt", "saves/World One/level.dat",
                      "saves/World One/session.lock", "saves/World One/region/r.0.0.mca",
                      "saves/World Two/level.dat", "saves/World Two/SESSION.LOCK",
                      "saves/not a world/readme.txt", "config/logs/kept.txt", "options.txt"}) +
          h.outside.string().size());
  // Nothing has been imported in this home yet, so the member is there but null. The import test
  // looks at it again once it has new ids to find.
  EXPECT_EQ(fabric["importedAs"], nullptr);
  // A vanilla profile in the shared folder counts only its nine names.
  EXPECT_EQ(row_named(rows, "Latest release")["sizeBytes"],
            bytes_of(h.minecraft, {"saves/Shared/level.dat", "resourcepacks/pack.zip",
                                   "options.txt", "servers.dat"}));
  // Profiles of the official launcher can share one game folder, so the path alone wouldn't tell
  // them apart. The profile's id follows a "#", and the whole string is what an import is asked
  // for.
  EXPECT_EQ(row_named(rows, "Latest release")["path"], h.minecraft.string() + "#a-latest");
  // An instance without a game folder is still listed, with nothing to copy and its problem set.
  EXPECT_EQ(row_named(rows, "GD Unlaunched")["sizeBytes"], 0);
}

TEST_F(ImportFlow, TheRootsFollowTheXdgFolders) {
  TempDir other;
  // The data and config folders are put beside the defaults, not at .local/share or .config, so a
  // scan that ignored the variables would miss what is laid out there.
  const testing::LauncherBases bases{other.path(), other / "data", other / "conf"};
  const auto moved = testing::lay_out_launcher_home(bases);
  {
    // HOME moves as well, which leaves the fixture's first home out of the scan. The braces end
    // this session before the next one starts on the same folders.
    InvokeSession s(args(),
                    env({"HOME=" + other.path().string(), "XDG_DATA_HOME=" + bases.data.string(),
                         "XDG_CONFIG_HOME=" + bases.config.string()}));
    const Value rows = s.ok("find_external_instances", {{"folder", nullptr}});
    EXPECT_EQ(rows.size(), kEveryRow.size()) << rows.dump(1);
    // The equal count alone wouldn't show where the rows came from; this path has to lie under the
    // moved folders.
    EXPECT_EQ(row_named(rows, "Json Profile")["path"],
              (moved.theseus / "profiles/json-profile").string());
  }
  // Without them, only what lies below the home folder itself is found.
  InvokeSession s(args(), env({"HOME=" + other.path().string()}));
  const Value rows = s.ok("find_external_instances", {{"folder", nullptr}});
  std::set<std::string> sources;
  for (const Value& r : rows) sources.insert(r["source"].get<std::string>());
  EXPECT_EQ(sources, (std::set<std::string>{"CurseForge", "Minecraft Launcher", "Prism Launcher"}));
  // Flat Neo lives in the prism_flatpak folder, which doesn't follow the XDG variables, so Prism
  // Launcher stays among the sources even with its usual folder out of reach.
  EXPECT_EQ(row_named(rows, "Flat Neo")["source"], "Prism Launcher");
}

TEST_F(ImportFlow, APickedFolderIsReadAsWhatItHolds) {
  InvokeSession s(args(), env());
  const fs::path empty = home / "empty";
  fs::create_directories(empty);
  // A picked folder may be a single instance, a folder of instances or the launcher's folder above
  // it. The label follows the format found: Prism's and PolyMC's instances both read "MultiMC /
  // Prism" here, though the automatic scan names each launcher. "From the file" appears only when
  // its json-only folder is picked itself; picking h.modrinth leaves it out.
  const struct {
    fs::path folder;
    std::vector<std::string> rows;
  } cases[] = {
      {h.prism_fabric(), {"MultiMC / Prism:   Fabric Pack  "}},
      {h.prism,
       {"MultiMC / Prism:   Fabric Pack  ", "MultiMC / Prism: Legacy", "MultiMC / Prism: Old World",
        "MultiMC / Prism: pack-only"}},
      {h.polymc, {"MultiMC / Prism: Poly Forge"}},
      {h.prism_flatpak, {"MultiMC / Prism: Flat Neo"}},
      {h.modrinth, {"Modrinth App: Fabric Profile", "Modrinth App: Plain Profile"}},
      {h.modrinth / "profiles/fabric-profile", {"Modrinth App: Fabric Profile"}},
      {h.modrinth / "profiles/json-only", {"Modrinth App: From the file"}},
      {h.atlauncher.parent_path(), {"ATLauncher: ATL Fabric"}},
      {h.curseforge.parent_path(), {"CurseForge: Forge Pack"}},
      {h.gdlauncher_next, {"GDLauncher: GdOld"}},
      {h.plain, {"Minecraft folder: Your .minecraft worlds & packs"}},
  };
  for (const auto& c : cases) {
    const Value rows = s.ok("find_external_instances", {{"folder", c.folder}});
    EXPECT_EQ(names_of(rows), c.rows) << c.folder;
  }
  // The same seven profiles that the automatic scan lists under "Minecraft Launcher", including
  // the one with a problem.
  EXPECT_EQ(s.ok("find_external_instances", {{"folder", h.minecraft}}).size(), 7u);
  // An existing but empty folder, an empty string and a bare relative name all get the same
  // answer, so the player never sees a file system error for a wrong pick.
  for (const std::string& nothing : {empty.string(), std::string(""), std::string("lunar-mc")})
    EXPECT_EQ(s.refused("find_external_instances", {{"folder", nothing}}),
              "No instances from a supported launcher were found there. Pick an instance folder, "
              "a launcher's instances folder or a .minecraft folder.")
        << nothing;
}

// One import and what it must give. The files have to match exactly, while fields names only the
// members worth checking, so others in the view are ignored.
struct Imported {
  std::string path;             // the row's path
  std::set<std::string> files;  // what the new game folder holds
  Value fields;                 // members the view must have
};

TEST_F(ImportFlow, EverySourceImportsWithItsFilesAndSettings) {
  // Listed before the session starts, so anything the scan or the imports write into a launcher's
  // folder shows up in the comparison at the end.
  const auto before = launcher_trees();
  // World One's session.lock is not expected in the copy but World Two's SESSION.LOCK is, so the
  // name is matched by exact case. The profiles a-latest and b-fabric share a folder, yet only the
  // one with a loader brings mods and config along; c-forge has its own folder and takes nothing
  // shared. In "#e-neo#x" the id holds a "#" itself, so cutting the path at the last one would
  // give the wrong folder. "Latest release" had no version in its row and gets 1.20.1 on import.
  const std::vector<Imported> imports = {
      {h.prism_fabric().string(),
       {"config/logs/kept.txt", "mods/B.JAR", "mods/a.jar", "mods/c.jar.disabled", "mods/d.zip",
        "mods/e.jar/inside.txt", "options.txt", "saves/World One/level.dat",
        "saves/World One/region/r.0.0.mca", "saves/World Two/SESSION.LOCK",
        "saves/World Two/level.dat", "saves/not a world/readme.txt"},
       {{"name", "Fabric Pack"},
        {"icon", "diamond"},
        {"gameVersion", "1.20.1"},
        {"loader", "fabric"},
        {"loaderVersion", "0.15.3"},
        {"playTimeSecs", 3600},
        {"lastPlayed", 1700000000000},
        {"memoryMb", 1024},
        {"jvmArgs", "-XX:+UseG1GC \"-Dquarn=yes\""},
        {"window", {{"custom", true}, {"width", 1280}, {"height", 480}, {"fullscreen", false}}}}},
      {(h.curseforge / "Forge Pack").string(),
       {"mods/curse.jar", "options.txt"},
       {{"loader", "forge"},
        {"loaderVersion", "47.2.0"},
        {"lastPlayed", 1704164645678},
        {"memoryMb", 1024},
        {"jvmArgs", ""}}},
      {(h.atlauncher / "AtlFabric").string(),
       {"mods/atl.jar"},
       {{"name", "ATL Fabric"},
        {"playTimeSecs", 7200},
        {"memoryMb", 1024},
        {"lastPlayed", 1706933106000}}},
      {(h.gdlauncher / "GdQuilt").string(),
       {"mods/gd.jar"},
       {{"loader", "quilt"},
        {"loaderVersion", "0.23.0"},
        {"playTimeSecs", 600},
        {"memoryMb", nullptr},
        {"lastPlayed", nullptr}}},
      {(h.gdlauncher_next / "GdOld").string(),
       {"mods/old.jar"},
       {{"name", "GdOld"}, {"gameVersion", "1.16.5"}, {"playTimeSecs", 18000}}},
      {(h.modrinth / "profiles/fabric-profile").string(),
       {"mods/mr.jar"},
       {{"name", "Fabric Profile"}, {"loaderVersion", nullptr}}},
      {(h.theseus / "profiles/json-profile").string(),
       {"options.txt"},
       {{"loader", "quilt"}, {"loaderVersion", "0.22.0"}}},
      {h.minecraft.string() + "#a-latest",
       {"options.txt", "resourcepacks/pack.zip", "saves/Shared/level.dat", "servers.dat"},
       {{"name", "Latest release"},
        {"gameVersion", "1.20.1"},
        {"icon", "grass"},
        {"window", {{"custom", false}, {"width", 1280}, {"height", 720}, {"fullscreen", false}}}}},
      {h.minecraft.string() + "#b-fabric",
       {"config/shared.toml", "mods/shared-mod.jar", "options.txt", "resourcepacks/pack.zip",
        "saves/Shared/level.dat", "servers.dat"},
       {{"gameVersion", "1.20.4"},
        {"loaderVersion", "0.15.7"},
        {"memoryMb", 1024},
        {"lastPlayed", 1709287200000}}},
      {h.minecraft.string() + "#c-forge",
       {"config/own.toml", "mods/own.jar"},
       {{"loader", "forge"}, {"loaderVersion", "47.2.0"}}},
      {h.minecraft.string() + "#e-neo#x",
       {"mods/shared-mod.jar", "config/shared.toml", "options.txt", "resourcepacks/pack.zip",
        "saves/Shared/level.dat", "servers.dat"},
       {{"gameVersion", "1.21.1"}, {"loader", "neoforge"}}},
      {h.plain.string() + "#folder",
       {"options.txt", "saves/Lunar World/level.dat"},
       {{"name", "Your .minecraft worlds & packs"}, {"gameVersion", "1.20.1"}}},
  };

  InvokeSession s(args(), env());
  std::map<std::string, std::string> ids;  // row path → new id
  for (const Imported& want : imports) {
    const Value view = s.ok("import_external_instance", {{"path", want.path}});
    // Fatal, because the lines below index into the view.
    ASSERT_TRUE(view.is_object()) << want.path;
    // The full path is kept, with its "#" part, and this is what lets a later scan match a row to
    // its instance.
    EXPECT_EQ(view["importedFrom"], want.path);
    for (const auto& [key, value] : want.fields.items())
      EXPECT_EQ(view[key], value) << want.path << " " << key;
    // The sets must be equal, so a file copied needlessly fails just as a missing one does.
    EXPECT_EQ(files_below(view["resolvedGameDir"].get<std::string>()), want.files) << want.path;
    ids[want.path] = view["id"].get<std::string>();
    // Each import selects its new instance. Waiting for this id keeps the event of an earlier
    // import from passing for it.
    const Value selected = s.wait_for([&](const Value& l) {
      return l.value("event", "") == "settings://changed" &&
             l["payload"]["selectedInstance"] == view["id"];
    });
    EXPECT_FALSE(selected.is_null()) << want.path;
  }

  // The task of the first import, from its first event to its last.
  const std::string first = ids[h.prism_fabric().string()];
  std::vector<std::string> stages;
  Value last;
  // The session has the events of all twelve imports by now; the instance id picks out those of
  // the first. Repeats of a stage are folded, as progress sends many, but going back to an earlier
  // stage would add an entry and fail. last ends as the final event, so the totals below are the
  // finished ones: 12 files of 12.
  for (const Value& l : s.lines())
    if (l.value("event", "") == "task://update" && l["payload"]["instanceId"] == first) {
      last = l["payload"];
      if (stages.empty() || stages.back() != last["stage"]) stages.push_back(last["stage"]);
    }
  EXPECT_EQ(stages, (std::vector<std::string>{"Preparing", "Scanning files",
                                              "Copying mods, settings and worlds"}));
  EXPECT_EQ(last["kind"], "copy");
  EXPECT_EQ(last["title"], "Importing Fabric Pack");
  EXPECT_EQ(last["state"], "done");
  EXPECT_EQ(last["filesTotal"], imports[0].files.size());
  EXPECT_EQ(last["filesDone"], imports[0].files.size());
  EXPECT_EQ(last["bytesDone"], last["bytesTotal"]);

  const Value settings = s.ok("get_settings");
  // The folder import was the last in the list, so its instance is the one that stays selected.
  EXPECT_EQ(settings["selectedInstance"], ids[h.plain.string() + "#folder"]);

  // Rows that can't be imported, or are gone, leave nothing.
  EXPECT_EQ(s.refused("import_external_instance",
                      {{"path", (h.prism / "custom-instances/legacy").string()}}),
            "This instance type isn't supported.");
  // The launcher's folder exists but has no profile zz, so the path is looked up afresh and
  // refused with a hint to refresh.
  EXPECT_EQ(s.refused("import_external_instance", {{"path", h.minecraft.string() + "#zz"}}),
            "That instance can't be found any more. Refresh the list and try again.");
  // Counted after both refusals: twelve imports gave twelve folders, and the refused ones added
  // none.
  EXPECT_EQ(own_instances(), imports.size());

  // The scan now names what each imported row became.
  const Value rows = s.ok("find_external_instances", {{"folder", nullptr}});
  // Eleven of the twelve imported paths are in the automatic scan, as the plain folder was only
  // ever a picked one. The remaining ten rows must still have null.
  for (const Value& r : rows) {
    auto it = ids.find(r["path"].get<std::string>());
    EXPECT_EQ(r["importedAs"], it == ids.end() ? Value() : Value(it->second)) << r["path"];
  }
  // The session is finished before the trees are listed again, so its last writes would be seen as
  // well.
  s.finish();
  EXPECT_EQ(launcher_trees(), before);
}

TEST_F(ImportFlow, ACancelledOrFailedCopyLeavesNoInstance) {
  // A game folder holding a file where every new instance has a folder.
  TempDir other;
  // A valid instance with a known version, so it passes the checks for problems and fails only
  // once the copying has begun.
  write_text(other / "clash/instance.cfg", "name=Clash\n");
  write_text(other / "clash/mmc-pack.json",
             R"({"components":[{"uid":"net.minecraft","version":"1.20.1"}]})");
  write_text(other / "clash/.minecraft/config", "a file, not a folder");

  // Slows the copy down so the cancel arrives while it runs; the small fixture could otherwise be
  // done first.
  InvokeSession s(args(), env({"QUARN_TEST_COPY_PAUSE_MS=1000"}));
  // send returns without waiting for the answer, unlike call, which lets the test act during the
  // import. Its answer is fetched further down under the same number, 1.
  s.send(1, "import_external_instance", {{"path", h.prism_fabric().string()}});
  const Value copying = s.wait_for([](const Value& l) {
    return l.value("event", "") == "task://update" &&
           l["payload"]["stage"] == "Copying mods, settings and worlds";
  });
  // Fatal, since the task id is read from this event next.
  ASSERT_FALSE(copying.is_null()) << s.raw();
  const std::string task = copying["payload"]["id"];
  // Two answers are involved: the cancel itself succeeds, and the import that was waiting ends
  // with the error "Cancelled".
  EXPECT_EQ(s.call(2, "cancel_task", {{"id", task}})["ok"], true);
  EXPECT_EQ(s.reply(1)["error"], "Cancelled");
  const Value cancelled = s.wait_for([&](const Value& l) {
    return l.value("event", "") == "task://update" && l["payload"]["id"] == task &&
           l["payload"]["state"] == "cancelled";
  });
  EXPECT_FALSE(cancelled.is_null());

  // The folder config can't be made over the file of that name. The text holds the system's own
  // message with its Linux error number, and the reply and the task's event must both have it.
  EXPECT_EQ(s.call(3, "import_external_instance", {{"path", (other / "clash").string()}})["error"],
            "Couldn't copy config: Is a directory (os error 21)");
  // No task id is needed here: the first task ended as "cancelled", so only this one can be
  // "failed".
  const Value failed = s.wait_for([](const Value& l) {
    return l.value("event", "") == "task://update" && l["payload"]["state"] == "failed";
  });
  EXPECT_EQ(failed["payload"]["error"], "Couldn't copy config: Is a directory (os error 21)");
  EXPECT_EQ(failed["payload"]["title"], "Importing Clash");
  // One count covers both endings: neither the cancelled nor the failed import may leave a folder
  // behind.
  EXPECT_EQ(own_instances(), 0u);
  const Value settings = s.call(4, "get_settings");
  EXPECT_EQ(settings["ok"], true);
  // An instance is selected only after its copy succeeded, so the selection is still null.
  EXPECT_EQ(settings["value"]["selectedInstance"], nullptr);
}

}  // namespace
}  // namespace quarn
