// Every quoted include of src/ points down the table of layers in
// src/layers.txt, or stays in its own folder; only the platform layer
// reaches the disk, through the standard library or a C library; and only
// the places the table lists name the whole application state.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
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

// The C++ sources under `src`, sorted.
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

std::string file_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

// --- Disk access ------------------------------------------------------------
// Outside src/platform/ no code names a part of the standard library that
// reaches the disk or the working folder: each free function of
// std::filesystem that looks at or changes what is on the disk, its
// directory iterators and entries (whose queries look at the disk), and the
// file streams. Path arithmetic on values (operator/, filename(),
// lexically_normal(), lexically_relative()) and the value types (path,
// file_status, perms) stay allowed. A name counts when it is qualified by
// std::filesystem (or std:: for a stream), or by any alias of
// std::filesystem declared anywhere in src/, since a unity batch lets one
// file use an alias another file declared. Comments, strings and character
// literals are ignored. A call found only by argument-dependent lookup (an
// unqualified exists(p)) is not seen; the code writes none.

std::set<std::string> words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::set<std::string> out;
  for (std::string w; in >> w;) out.insert(w);
  return out;
}

const std::set<std::string> kDiskNames = words(
    "absolute canonical copy copy_file copy_symlink create_directories create_directory "
    "create_directory_symlink create_hard_link create_symlink current_path directory_entry "
    "directory_iterator equivalent exists file_size hard_link_count is_block_file "
    "is_character_file is_directory is_empty is_fifo is_other is_regular_file is_socket "
    "is_symlink last_write_time permissions proximate read_symlink recursive_directory_iterator "
    "relative remove remove_all rename resize_file space status symlink_status "
    "temp_directory_path weakly_canonical");
const std::set<std::string> kStreamNames = words(
    "ifstream ofstream fstream basic_ifstream basic_ofstream basic_fstream filebuf "
    "basic_filebuf");
// Sources that may reach the disk themselves, with the reason.
const std::set<std::string> kOwnDiskAccess = {
    // quarn-embed is a build step: it runs before the program is built and
    // links nothing of it.
    "tools/quarn_embed.cpp"};

bool is_ident(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether the quote at `quote` opens a raw string (R"x(...)x", also u8R, LR, uR, UR).
bool raw_string_prefix(const std::string& text, std::size_t quote) {
  std::size_t start = quote;
  while (start > 0 && is_ident(text[start - 1])) --start;
  static const std::set<std::string> prefixes = {"R", "u8R", "LR", "uR", "UR"};
  return prefixes.contains(text.substr(start, quote - start));
}

// `text` with every comment, string and character literal blanked out, its
// lines kept where they were.
std::string code_only(const std::string& text) {
  std::string out = text;
  auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < out.size(); ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    if (text.compare(i, 2, "//") == 0) {
      const std::size_t end = std::min(text.find('\n', i), n);
      blank(i, end);
      i = end;
    } else if (text.compare(i, 2, "/*") == 0) {
      const std::size_t close = text.find("*/", i + 2);
      const std::size_t end = close == std::string::npos ? n : close + 2;
      blank(i, end);
      i = end;
    } else if (text[i] == '"' && raw_string_prefix(text, i)) {
      const std::size_t open = std::min(text.find('(', i), n);
      const std::string delimiter = ")" + text.substr(i + 1, open - i - 1) + "\"";
      const std::size_t close = text.find(delimiter, open);
      const std::size_t end = close == std::string::npos ? n : close + delimiter.size();
      blank(i, end);
      i = end;
    } else if (text[i] == '"' || (text[i] == '\'' && (i == 0 || !is_ident(text[i - 1])))) {
      // A ' after a digit or letter is a digit separator (1'000), not a
      // character literal.
      std::size_t end = i + 1;
      while (end < n && text[end] != text[i] && text[end] != '\n') end += text[end] == '\\' ? 2 : 1;
      blank(i, std::min(end + 1, n));
      i = end + 1;
    } else {
      ++i;
    }
  }
  return out;
}

struct QualifiedName {
  std::vector<std::string> parts;  // "std", "filesystem", "exists"
  int line = 0;
};

// Every name of the code written with "::", as its parts.
std::vector<QualifiedName> qualified_names(const std::string& code) {
  std::vector<QualifiedName> out;
  int line = 1;
  auto ident_at = [&](std::size_t i) {
    std::size_t end = i;
    while (end < code.size() && is_ident(code[end])) ++end;
    return end;
  };
  for (std::size_t i = 0; i < code.size();) {
    if (code[i] == '\n') ++line;
    if (!is_ident(code[i]) || std::isdigit(static_cast<unsigned char>(code[i])) ||
        (i > 0 && is_ident(code[i - 1]))) {
      ++i;
      continue;
    }
    QualifiedName name{{}, line};
    std::size_t end = ident_at(i);
    name.parts.push_back(code.substr(i, end - i));
    for (;;) {
      std::size_t j = end;
      while (j < code.size() && (code[j] == ' ' || code[j] == '\t')) ++j;
      if (code.compare(j, 2, "::") != 0) break;
      j += 2;
      while (j < code.size() && (code[j] == ' ' || code[j] == '\t')) ++j;
      const std::size_t next = ident_at(j);
      if (next == j) break;
      name.parts.push_back(code.substr(j, next - j));
      end = next;
    }
    if (name.parts.size() > 1) out.push_back(std::move(name));
    i = end;
  }
  return out;
}

// The names std::filesystem is known by in these sources: its own and every
// alias ("namespace fs = std::filesystem;").
std::set<std::string> filesystem_aliases(const std::vector<std::string>& codes) {
  static const std::regex alias(
      R"re(\bnamespace\s+(\w+)\s*=\s*(::\s*)?std\s*::\s*filesystem\s*;)re");
  std::set<std::string> out{"filesystem"};
  for (const std::string& code : codes)
    for (std::sregex_iterator m(code.begin(), code.end(), alias), end; m != end; ++m)
      out.insert((*m)[1]);
  return out;
}

// One line per use of a disk operation outside src/platform/: "file:line: why".
std::vector<std::string> check_disk_access(const fs::path& src) {
  std::vector<std::pair<std::string, std::string>> checked;  // relative path, code
  for (const auto& file : source_files(src)) {
    const std::string rel = file.lexically_relative(src).generic_string();
    if (rel.starts_with("platform/") || kOwnDiskAccess.contains(rel)) continue;
    checked.emplace_back(rel, code_only(file_text(file)));
  }
  std::vector<std::string> codes;
  for (const auto& [rel, code] : checked) codes.push_back(code);
  const std::set<std::string> aliases = filesystem_aliases(codes);
  static const std::regex using_all(R"re(\busing\s+namespace\s+(::\s*)?std\s*::\s*filesystem\b)re");
  std::vector<std::string> faults;
  for (const auto& [rel, code] : checked) {
    for (std::sregex_iterator m(code.begin(), code.end(), using_all), end; m != end; ++m) {
      const auto line = 1 + std::count(code.begin(), code.begin() + m->position(), '\n');
      faults.push_back(rel + ":" + std::to_string(line) +
                       ": brings in every name of std::filesystem, disk operations included");
    }
    for (const QualifiedName& name : qualified_names(code)) {
      const auto& p = name.parts;
      for (std::size_t k = 0; k + 1 < p.size(); ++k) {
        const bool fs_name = aliases.contains(p[k]) && (k == 0 || p[k] == "filesystem") &&
                             kDiskNames.contains(p[k + 1]);
        const bool stream = p[k] == "std" && kStreamNames.contains(p[k + 1]);
        if (!fs_name && !stream) continue;
        std::string written = p[0];
        for (std::size_t q = 1; q < p.size(); ++q) written += "::" + p[q];
        faults.push_back(rel + ":" + std::to_string(name.line) + ": " + written +
                         " reaches the disk outside the platform layer");
        break;
      }
    }
  }
  return faults;
}

// --- C-library opens --------------------------------------------------------
// Outside src/platform/ no code opens a file through a C library either: a
// call of the C library's, libzip's or SQLite's opening functions written
// bare or qualified by :: or std:: (a member named so, x.open() or
// Type::open(), is another function), a call of ::open, ::openat or
// ::creat, and an include of <fcntl.h> or <dirent.h>, whose opens take a
// path. Every outside file has one way in, through the platform layer, which
// opens it once and acts on that descriptor.

const std::set<std::string> kCOpenNames = words(
    "fopen fopen64 freopen fdopen tmpfile opendir fdopendir mkstemp mkostemp mkdtemp popen "
    "zip_open zip_fdopen zip_source_file zip_source_file_create zip_source_filep "
    "zip_source_filep_create sqlite3_open sqlite3_open16 sqlite3_open_v2");
// Common words as names of ours; the system's only with "::" before them.
const std::set<std::string> kGlobalOpenNames = words("open open64 openat openat64 creat");
const std::set<std::string> kOpenHeaders = words("fcntl.h dirent.h");
// Sources that may still open files themselves, with the reason.
const std::set<std::string> kOwnOpens = {
    // A build step, as above.
    "tools/quarn_embed.cpp"};

// Whether `name`, at `at` in `code`, is a call of the C library's function
// of that name: bare or qualified by :: or std::, and followed by "(".
bool c_call_at(const std::string& code, std::size_t at, std::size_t end, bool global_only) {
  std::size_t next = end;
  while (next < code.size() && (code[next] == ' ' || code[next] == '\t')) ++next;
  if (next >= code.size() || code[next] != '(') return false;
  std::size_t before = at;
  while (before > 0 && (code[before - 1] == ' ' || code[before - 1] == '\t')) --before;
  const bool qualified = before >= 2 && code.compare(before - 2, 2, "::") == 0;
  if (!qualified) {
    if (global_only) return false;
    // A member (x.name(), p->name()) is another function.
    return before == 0 || (code[before - 1] != '.' && code[before - 1] != '>');
  }
  std::size_t q = before - 2;
  while (q > 0 && (code[q - 1] == ' ' || code[q - 1] == '\t')) --q;
  std::size_t start = q;
  while (start > 0 && is_ident(code[start - 1])) --start;
  const std::string qualifier = code.substr(start, q - start);
  return qualifier.empty() || (!global_only && qualifier == "std");
}

// One line per C-library open outside src/platform/: "file:line: why".
std::vector<std::string> check_c_opens(const fs::path& src) {
  static const std::regex include(R"re(^\s*#\s*include\s*<([^>]+)>)re");
  std::vector<std::string> faults;
  for (const auto& file : source_files(src)) {
    const std::string rel = file.lexically_relative(src).generic_string();
    if (rel.starts_with("platform/") || kOwnOpens.contains(rel)) continue;
    const std::string text = file_text(file);
    std::istringstream lines(text);
    int number = 1;
    for (std::string line; std::getline(lines, line); ++number) {
      std::smatch m;
      if (std::regex_search(line, m, include) && kOpenHeaders.contains(m[1]))
        faults.push_back(rel + ":" + std::to_string(number) + ": includes <" + m[1].str() +
                         ">, whose opens take a path");
    }
    const std::string code = code_only(text);
    int line = 1;
    for (std::size_t i = 0; i < code.size(); ++i) {
      if (code[i] == '\n') ++line;
      if (!is_ident(code[i]) || (i > 0 && is_ident(code[i - 1]))) continue;
      std::size_t end = i;
      while (end < code.size() && is_ident(code[end])) ++end;
      const std::string name = code.substr(i, end - i);
      const bool c_name = kCOpenNames.contains(name);
      if ((c_name || kGlobalOpenNames.contains(name)) && c_call_at(code, i, end, !c_name))
        faults.push_back(rel + ":" + std::to_string(line) + ": " + name +
                         " opens a file outside the platform layer");
      i = end - 1;
    }
  }
  return faults;
}

// --- The whole state -------------------------------------------------------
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

// The checkout's own src/.
fs::path source_folder() {
  return fs::path(__FILE__).parent_path().parent_path().parent_path() / "src";
}

TEST(Layers, EveryIncludeOfTheSourcesPointsDownOrStaysHome) {
  ASSERT_TRUE(fs::exists(source_folder() / "layers.txt")) << source_folder();
  const auto faults = check_layers(source_folder());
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

TEST(Layers, OnlyThePlatformLayerReachesTheDisk) {
  ASSERT_TRUE(fs::exists(source_folder() / "platform")) << source_folder();
  const auto faults = check_disk_access(source_folder());
  EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(Layers, ThePlantedDiskCallsAreNamedWithTheirFileAndLine) {
  testing::TempDir t;
  const fs::path src = t / "src";
  // The platform layer and the exempt build tool may; path arithmetic,
  // comments, strings and other libraries' names never count.
  testing::write_text(src / "platform/linux/fs.cpp",
                      "namespace fs = std::filesystem;\nvoid f() { fs::remove_all(p); }\n");
  testing::write_text(src / "tools/quarn_embed.cpp", "std::ifstream in(file);\n");
  testing::write_text(src / "util/paths.cpp",
                      "namespace fs = std::filesystem;\n"
                      "fs::path p = (fs::path(\"a\") / \"b\").lexically_normal();\n"
                      "// fs::exists(p) and /* std::filesystem::remove(p) */\n"
                      "auto s = \"fs::rename(a, b)\"; auto r = R\"x(std::ifstream \")x\";\n"
                      "char q = '\"'; std::remove(v.begin(), v.end(), 0); fs::perms m{};\n");
  EXPECT_TRUE(check_disk_access(src).empty()) << joined(check_disk_access(src));

  testing::write_text(src / "instances/store.cpp",
                      "int n = 1'000; std::filesystem::exists(p);\n"
                      "for (fs::directory_iterator it(p), end; it != end; ++it) {}\n"
                      "/* a\n comment */ ::std :: filesystem :: remove_all(p);\n"
                      "std::ofstream out(p);\n");
  testing::write_text(src / "net/download.cpp",
                      "namespace stdfs = std::filesystem;\nbool b = stdfs::is_regular_file(p);\n");
  testing::write_text(src / "ui/scheme.cpp",
                      "using namespace std::filesystem;\nusing std::filesystem::rename;\n");
  EXPECT_EQ(check_disk_access(src),
            (std::vector<std::string>{
                "instances/store.cpp:1: std::filesystem::exists reaches the disk outside the "
                "platform layer",
                "instances/store.cpp:2: fs::directory_iterator reaches the disk outside the "
                "platform layer",
                "instances/store.cpp:4: std::filesystem::remove_all reaches the disk outside the "
                "platform layer",
                "instances/store.cpp:5: std::ofstream reaches the disk outside the platform layer",
                "net/download.cpp:2: stdfs::is_regular_file reaches the disk outside the platform "
                "layer",
                "ui/scheme.cpp:1: brings in every name of std::filesystem, disk operations "
                "included",
                "ui/scheme.cpp:2: std::filesystem::rename reaches the disk outside the platform "
                "layer",
            }));
}

TEST(Layers, OnlyThePlatformLayerOpensFilesThroughCLibraries) {
  const auto faults = check_c_opens(source_folder());
  EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(Layers, ThePlantedCLibraryOpensAreNamedWithTheirFileAndLine) {
  testing::TempDir t;
  const fs::path src = t / "src";
  // The platform layer may; members and types of ours named "open", and
  // names in comments and strings, never count.
  testing::write_text(src / "platform/linux/fs.cpp",
                      "#include <fcntl.h>\nint fd = ::open(p, O_RDONLY); FILE* f = fopen(p, m);\n");
  testing::write_text(src / "archive/zip_reader.cpp",
                      "auto z = ZipReader::open(bytes); auto r = zip.open(); h->open(x);\n"
                      "static Result<ZipReader> open(int);\n// fopen(p) and \"sqlite3_open_v2(\"\n"
                      "auto g = opener(); int openat_count = 0; Open& open(int level);\n");
  EXPECT_TRUE(check_c_opens(src).empty()) << joined(check_c_opens(src));

  testing::write_text(src / "archive/zip_write.cpp",
                      "#include <zip.h>\n#include <dirent.h>\nzip_t* z = zip_open(p, 0, &e);\n"
                      "DIR* d = ::opendir(p);\n");
  testing::write_text(src / "importer/app_db.cpp",
                      "#include  <fcntl.h>\nint rc = sqlite3_open_v2(p, &db, f, nullptr);\n"
                      "std::FILE* f = std::fopen(p, \"rb\"); int fd = :: openat(d, n, 0);\n");
  EXPECT_EQ(check_c_opens(src),
            (std::vector<std::string>{
                "archive/zip_write.cpp:2: includes <dirent.h>, whose opens take a path",
                "archive/zip_write.cpp:3: zip_open opens a file outside the platform layer",
                "archive/zip_write.cpp:4: opendir opens a file outside the platform layer",
                "importer/app_db.cpp:1: includes <fcntl.h>, whose opens take a path",
                "importer/app_db.cpp:2: sqlite3_open_v2 opens a file outside the platform layer",
                "importer/app_db.cpp:3: fopen opens a file outside the platform layer",
                "importer/app_db.cpp:3: openat opens a file outside the platform layer",
            }));
}

TEST(Layers, OnlyTheListedPlacesNameTheWholeState) {
  ASSERT_FALSE(read_whole_state_places(source_folder() / "layers.txt").empty());
  const auto faults = check_whole_state(source_folder());
  EXPECT_TRUE(faults.empty()) << joined(faults);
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
