// Every quoted include of src/ points down the table of layers in
// src/layers.txt, or stays in its own folder; and only the places the table
// lists name the whole application state.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string folder;  // relative to src/, or a file name at its top
  std::size_t layer = 0;
};

constexpr std::string_view kWholeState = "whole-state:";

std::vector<Entry> read_table(const fs::path& file) {
  std::vector<Entry> out;
  std::ifstream in(file);
  std::string line;
  std::size_t layer = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.starts_with(kWholeState)) continue;
    std::istringstream words(line);
    for (std::string w; words >> w;) out.push_back({w, layer});
    ++layer;
  }
  return out;
}

// The places on the table's whole-state line: folders or files, relative to
// src/.
std::vector<std::string> read_whole_state_places(const fs::path& file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(kWholeState)) continue;
    std::istringstream words(line.substr(kWholeState.size()));
    for (std::string w; words >> w;) out.push_back(w);
  }
  return out;
}

bool holds(const std::string& place, const std::string& path) {
  return path == place || path.starts_with(place + "/");
}

// The entry a path (relative to src/) belongs to: the longest folder that
// holds it.
std::optional<Entry> entry_of(const std::vector<Entry>& table, const std::string& path) {
  std::optional<Entry> best;
  for (const auto& e : table) {
    if (holds(e.folder, path) && (!best || e.folder.size() > best->folder.size())) best = e;
  }
  return best;
}

// The sources under `src`, in order.
std::vector<fs::path> source_files(const fs::path& src) {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(src)) {
    const auto ext = e.path().extension();
    if (e.is_regular_file() && (ext == ".cpp" || ext == ".hpp" || ext == ".inl"))
      files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// One line per include that breaks the table: "file:line: why".
std::vector<std::string> check_layers(const fs::path& src) {
  const auto table = read_table(src / "layers.txt");
  std::vector<std::string> faults;
  if (table.empty()) return {"layers.txt: no layers"};
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  for (const auto& file : source_files(src)) {
    const std::string rel = file.lexically_relative(src).generic_string();
    const auto from = entry_of(table, rel);
    if (!from) {
      faults.push_back(rel + ": in no layer of layers.txt");
      continue;
    }
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string target = m[1];
      const auto to = entry_of(table, target);
      const std::string at = rel + ":" + std::to_string(number) + ": includes \"" + target + "\"";
      if (!to)
        faults.push_back(at + ", which is in no layer");
      else if (to->folder != from->folder && to->layer >= from->layer)
        faults.push_back(at + (to->layer > from->layer ? " from a higher layer (" : " sideways (") +
                         to->folder + " from " + from->folder + ")");
    }
  }
  return faults;
}

// One line per file outside the whole-state places that names AppState (at
// its first mention), and per listed place where nothing names it.
std::vector<std::string> check_whole_state(const fs::path& src) {
  const auto places = read_whole_state_places(src / "layers.txt");
  static const std::regex token(R"(\bAppState\b)");
  std::vector<std::string> faults;
  std::vector<bool> used(places.size(), false);
  for (const auto& file : source_files(src)) {
    const std::string rel = file.lexically_relative(src).generic_string();
    std::ifstream in(file);
    std::string line;
    int number = 1;
    while (std::getline(in, line) && !std::regex_search(line, token)) ++number;
    if (!in) continue;
    bool listed = false;
    for (std::size_t i = 0; i < places.size(); ++i)
      if (holds(places[i], rel)) listed = used[i] = true;
    if (!listed)
      faults.push_back(rel + ":" + std::to_string(number) +
                       ": names AppState outside the whole-state places");
  }
  for (std::size_t i = 0; i < places.size(); ++i)
    if (!used[i])
      faults.push_back(places[i] + ": a whole-state place where nothing names AppState");
  return faults;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST(Layers, EveryIncludeOfTheSourcesPointsDownOrStaysHome) {
  const fs::path src = fs::path(__FILE__).parent_path().parent_path().parent_path() / "src";
  ASSERT_TRUE(fs::exists(src / "layers.txt")) << src;
  const auto faults = check_layers(src);
  EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(Layers, OnlyTheListedPlacesNameTheWholeState) {
  const fs::path src = fs::path(__FILE__).parent_path().parent_path().parent_path() / "src";
  ASSERT_FALSE(read_whole_state_places(src / "layers.txt").empty());
  const auto faults = check_whole_state(src);
  EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(Layers, ThePlantedFaultsAreNamedWithTheirFileAndLine) {
  testing::TempDir t;
  const fs::path src = t / "src";
  testing::write_text(src / "layers.txt", "# lowest first\nutil\nnet state\napp\n");
  testing::write_text(src / "util/text.hpp", "#pragma once\n");
  testing::write_text(src / "util/deep/more.hpp", "#include \"util/text.hpp\"\n");
  testing::write_text(src / "state/settings.hpp", "#include \"util/deep/more.hpp\"\n");
  testing::write_text(src / "app/run.cpp", "#include \"state/settings.hpp\"\n#include <vector>\n");
  EXPECT_TRUE(check_layers(src).empty()) << joined(check_layers(src));

  testing::write_text(src / "util/text.cpp", "// text\n  #include \"app/run.hpp\"\n");
  testing::write_text(src / "net/http.cpp", "#include \"state/settings.hpp\"\n");
  testing::write_text(src / "tools/x.cpp", "#include \"util/text.hpp\"\n");
  testing::write_text(src / "state/io.cpp", "#include \"web/page.hpp\"\n");
  EXPECT_EQ(check_layers(src),
            (std::vector<std::string>{
                "net/http.cpp:1: includes \"state/settings.hpp\" sideways (state from net)",
                "state/io.cpp:1: includes \"web/page.hpp\", which is in no layer",
                "tools/x.cpp: in no layer of layers.txt",
                "util/text.cpp:2: includes \"app/run.hpp\" from a higher layer (app from util)",
            }));
}

TEST(Layers, TheWholeStateNamedOutsideItsPlacesIsFound) {
  testing::TempDir t;
  const fs::path src = t / "src";
  testing::write_text(src / "layers.txt",
                      "util\nstate\napp\nwhole-state: state/app_state.hpp app\n");
  testing::write_text(src / "state/app_state.hpp", "struct AppState {};\n");
  testing::write_text(src / "app/setup.cpp", "#include \"state/app_state.hpp\"\n");
  testing::write_text(src / "app/wire.cpp", "void wire(AppState& state);\n");
  testing::write_text(src / "util/text.hpp", "// AppStates and MyAppState are other words\n");
  EXPECT_TRUE(check_layers(src).empty()) << joined(check_layers(src));
  EXPECT_TRUE(check_whole_state(src).empty()) << joined(check_whole_state(src));

  testing::write_text(src / "state/seams.hpp", "#pragma once\n\nstruct AppState;\n");
  testing::write_text(src / "util/run.cpp", "// takes the AppState\nvoid f(AppState&);\n");
  testing::write_text(src / "layers.txt",
                      "util\nstate\napp\nwhole-state: state/app_state.hpp app ui/bridge.cpp\n");
  EXPECT_EQ(check_whole_state(src),
            (std::vector<std::string>{
                "state/seams.hpp:3: names AppState outside the whole-state places",
                "util/run.cpp:1: names AppState outside the whole-state places",
                "ui/bridge.cpp: a whole-state place where nothing names AppState",
            }));
}

}  // namespace
}  // namespace quarn
