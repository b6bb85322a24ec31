/*
 * Runs the client steps of an install profile as child Java processes, one after another.
 * `run_processors` first resolves the profile's data into a map from names to text, and unpacks
 * installer entries to disk on the way, because processors receive them as paths. Each step then
 * has its outputs and arguments expanded against that map. A step whose declared outputs already
 * match their hashes is skipped; any other is run and its outputs are hashed again. The map must
 * be finished before the first step, since an unknown name is an error.
 */
#include "minecraft/forge/processors.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "archive/zip_reader.hpp"
#include "minecraft/forge/processor_run.hpp"
#include "minecraft/install/library_paths.hpp"
#include "platform/archive_files.hpp"
#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "platform/os_facts.hpp"
#include "state/settings_store.hpp"
#include "util/hash.hpp"
#include "util/paths.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

// The length test comes first because `front()` and `back()` are undefined on an empty view. It
// also lets callers cut one character from each end.
bool bracketed(std::string_view v) {
  return v.size() >= 2 && v.front() == '[' && v.back() == ']';
}

Result<std::string> library_text(const fs::path& libraries, std::string_view coordinate) {
  auto path = TRY(library_path(libraries, coordinate));
  return path_text(path);
}

// The first character picks the form: 'abc' in quotes gives abc, "/data/x" is unpacked and gives
// the path of the unpacked file, "[g:a:1]" gives that library's path, and other text is kept as it
// is.
Result<std::string> data_value(std::string_view v, const ZipReader& installer,
                               const ProcessorInputs& in) {
  if (v.empty()) return std::string();
  if (v.front() == '\'') {
    // The size test keeps a lone quote from counting as both ends, which would make `size() - 2`
    // wrap round; such a value is returned unchanged.
    if (v.size() > 1 && v.back() == '\'') return std::string(v.substr(1, v.size() - 2));
    return std::string(v);
  }
  if (v.front() == '/') {
    // For a value of slashes alone the search gives npos, and `min` turns that into an empty name
    // instead of a throwing `substr`.
    auto name = v.substr(std::min(v.find_first_not_of('/'), v.size()));
    // The target is settled before the entry is read, so a name that yields no path fails with
    // nothing written.
    auto target = TRY(safe_archive_path(in.data_dir, name));
    auto content = read_installer_entry(installer, v);
    if (!content) return fail(Error::msg(fmt::format("The installer is missing {}", v)));
    TRY(write_atomic(target, *content, Durability::Cache));
    return path_text(target);
  }
  if (bracketed(v)) return library_text(in.libraries, v.substr(1, v.size() - 2));
  return std::string(v);
}

struct ExpectedOutput {
  std::string path;
  std::string sha1;
};

Result<std::vector<ExpectedOutput>> expected_outputs(const Processor& p, const DataMap& map,
                                                     const fs::path& libraries) {
  std::vector<ExpectedOutput> outputs;
  for (const auto& [key, value] : p.outputs) {
    auto path = TRY(resolve_processor_arg(key, map, libraries));
    auto sha1 = TRY(resolve_processor_arg(value, map, libraries));
    // A hash written directly in the profile still has its quotes, while one taken from the map
    // has usually lost them; both end up bare. The tail is erased before the head so that `first`
    // still points at the right place.
    auto first = sha1.find_first_not_of('\'');
    if (first == std::string::npos) {
      sha1.clear();
    } else {
      sha1.erase(sha1.find_last_not_of('\'') + 1);
      sha1.erase(0, first);
    }
    outputs.push_back({std::move(path), std::move(sha1)});
  }
  return outputs;
}

// A file that can't be read is simply not the promised one.
bool matches(const ExpectedOutput& o) {
  auto digest = sha1_file(o.path);
  return digest && same_digest(*digest, o.sha1);
}

// The pointer refers into `outputs` and lasts only as long as that vector. Null also comes back
// for an empty list, so a caller that needs proof of finished work must test for emptiness itself.
const ExpectedOutput* first_mismatch(const std::vector<ExpectedOutput>& outputs) {
  for (const auto& o : outputs)
    if (!matches(o)) return &o;
  return nullptr;
}

// Scans the manifest line by line and takes the first match: "Main-Class: a.B" followed by CR LF
// gives "a.B".
Result<std::string> main_class(const fs::path& jar) {
  auto archive = TRY(open_archive(jar));
  auto manifest = read_installer_entry(archive, "META-INF/MANIFEST.MF");
  if (!manifest) return fail(Error::msg(fmt::format("{} has no manifest", path_text(jar))));
  std::string text = lossy_utf8(*manifest);
  constexpr std::string_view kKey = "Main-Class:";
  std::string_view rest = text;
  while (true) {
    auto end = rest.find('\n');
    // On a last line without a newline `end` is npos, so `substr` takes all that is left and the
    // line is still examined before the loop ends.
    std::string_view line = rest.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with(kKey)) return std::string(trim_unicode_ws(line.substr(kKey.size())));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return fail(Error::msg(fmt::format("{} has no Main-Class", path_text(jar))));
}

Result<std::vector<std::string>> command_line(const Processor& p, const DataMap& map,
                                              const fs::path& libraries) {
  auto jar = TRY(library_path(libraries, p.jar));
  auto main = TRY(main_class(jar));
  std::string classpath = path_text(jar);
  for (const auto& entry : p.classpath) {
    auto text = TRY(library_text(libraries, entry));
    classpath += os_facts().classpath_separator;
    classpath += text;
  }
  auto args = TRY(resolve_processor_args(p.args, map, libraries));
  // Java passes everything after the class name to the program, so the order is fixed. `run_one`
  // also relies on the main class being at index 2.
  std::vector<std::string> line{"-cp", std::move(classpath), std::move(main)};
  line.insert(line.end(), std::make_move_iterator(args.begin()),
              std::make_move_iterator(args.end()));
  return line;
}

// Runs one processor unless its promised files are already there.
Status run_one(const TaskHandle& task, const Processor& p, const DataMap& map,
               const ProcessorInputs& in) {
  auto outputs = TRY(expected_outputs(p, map, in.libraries));
  // A step that declares no outputs can't show that it was done before, so it runs every time.
  if (!outputs.empty() && !first_mismatch(outputs)) {
    // Skipped steps count too; otherwise progress would never reach the total set in
    // `run_processors`.
    count_task_file(task);
    return ok();
  }
  auto line = TRY(command_line(p, map, in.libraries));
  const std::string& main = line[2];
  auto ended = TRY(run_processor_process(in.java, line, in.game_data));
  if (ended.exit_code != 0)
    return fail(
        Error::msg(fmt::format("{} installer step {} failed:\n{}", in.label, main, ended.tail)));
  // Exit code 0 is not enough: the declared files are hashed again, and the first wrong or
  // unreadable one fails the step.
  if (const ExpectedOutput* wrong = first_mismatch(outputs))
    return fail(Error::msg(
        fmt::format("{} installer produced an unexpected file: {}", in.label, wrong->path)));
  count_task_file(task);
  return ok();
}

}  // namespace

std::string loader_label(std::string_view loader) {
  return loader == "neoforge" ? "NeoForge" : "Forge";
}

fs::path libraries_dir(const Folders& folders) {
  return game_data_dir(folders) / "libraries";
}

Result<fs::path> library_path(const fs::path& libraries, std::string_view coordinate) {
  auto relative = maven_path(coordinate);
  if (!relative) return fail(Error::msg(fmt::format("Bad library coordinate {}", coordinate)));
  return document_path(libraries, *relative);
}

Result<DataMap> build_data_map(const std::map<std::string, SidedValue>& data,
                               const ProcessorInputs& in) {
  DataMap map;
  for (const auto& [name, value] : data) {
    auto resolved = TRY(data_value(value.client, *in.installer_archive, in));
    map[name] = std::move(resolved);
  }
  // The fixed names are set after the profile's own, so a profile entry called "SIDE" is
  // overwritten with "client".
  map["SIDE"] = "client";
  map["MINECRAFT_JAR"] = path_text(in.client_jar);
  map["MINECRAFT_VERSION"] = in.game_version;
  map["ROOT"] = path_text(in.game_data);
  map["INSTALLER"] = path_text(in.installer);
  map["LIBRARY_DIR"] = path_text(in.libraries);
  return map;
}

// Keeps the profile's order and returns pointers into `processors`, which must outlive the result.
std::vector<const Processor*> client_processors(const std::vector<Processor>& processors) {
  std::vector<const Processor*> selected;
  for (const auto& p : processors) {
    // No `sides` list means the step is kept, but an empty list or one with just "server" drops
    // it.
    bool client = !p.sides;
    if (p.sides)
      for (const auto& side : *p.sides) client = client || side == "client";
    if (client) selected.push_back(&p);
  }
  return selected;
}

// An argument wholly in brackets is a library coordinate; in any other, each {NAME} is replaced.
// With ROOT as "/g", "{ROOT}/x" becomes "/g/x". Inserted text is not scanned again, so braces
// inside a value stay as they are.
Result<std::string> resolve_processor_arg(std::string_view arg, const DataMap& map,
                                          const fs::path& libraries) {
  if (bracketed(arg)) return library_text(libraries, arg.substr(1, arg.size() - 2));
  std::string out;
  std::size_t pos = 0;
  while (pos < arg.size()) {
    auto open = arg.find('{', pos);
    // `close` becomes npos when there is no opening brace or when it is never closed; either way
    // the rest is copied literally.
    auto close = open == std::string_view::npos ? open : arg.find('}', open + 1);
    if (close == std::string_view::npos) {
      out += arg.substr(pos);
      break;
    }
    out += arg.substr(pos, open - pos);
    std::string name(arg.substr(open + 1, close - open - 1));
    auto found = map.find(name);
    if (found == map.end())
      return fail(Error::msg(fmt::format("Installer references unknown value {{{}}}", name)));
    out += found->second;
    pos = close + 1;
  }
  return out;
}

Result<std::vector<std::string>> resolve_processor_args(const std::vector<std::string>& args,
                                                        const DataMap& map,
                                                        const fs::path& libraries) {
  std::vector<std::string> resolved;
  resolved.reserve(args.size());
  for (const auto& a : args) {
    auto r = TRY(resolve_processor_arg(a, map, libraries));
    resolved.push_back(std::move(r));
  }
  return resolved;
}

Status run_processors(const TaskHandle& task, const std::map<std::string, SidedValue>& data,
                      const std::vector<Processor>& processors, const ProcessorInputs& in) {
  auto map = TRY(build_data_map(data, in));
  auto selected = client_processors(processors);
  set_task_stage(task, fmt::format("Patching Minecraft for {}", in.label), true);
  // The total counts only the selected steps, matching the one count `run_one` makes for each step
  // that succeeds.
  set_task_totals(task, selected.size(), 0);
  // The processors' working folder; a fresh game data folder may not exist yet.
  TRY(make_dirs(in.game_data));
  for (const Processor* p : selected) {
    // Cancelling is noticed between steps only; a running processor is waited for.
    if (is_task_cancelled(task)) return fail(Error::cancelled());
    // The first failure ends the run. Files from earlier steps remain, so a new attempt skips
    // those whose hashes match.
    TRY(run_one(task, *p, map, in));
  }
  return ok();
}

}  // namespace quarn
