#include "instances/store.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>

#include "instances/unfinished.hpp"
#include "platform/dir_listing.hpp"
#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "platform/random.hpp"
#include "state/running_games.hpp"
#include "state/settings_store.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

fs::path instances_dir(const Folders& folders) {
  return game_data_dir(folders) / "instances";
}

fs::path instance_dir(const Folders& folders, std::string_view id) {
  return instances_dir(folders) / fs::path(std::string(id));
}

bool is_valid_instance_id(std::string_view id) {
  // A NUL would cut the path short at the system call, so the folder used
  // would not be the one whose name was checked.
  return !id.empty() && id != "." &&
         id.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos &&
         id.find("..") == std::string_view::npos;
}

Result<Instance> load_instance(const Folders& folders, std::string_view id) {
  if (!is_valid_instance_id(id)) return fail(Error::msg("Invalid instance id"));
  auto record = read_instance_file(instance_dir(folders, id) / "instance.json");
  if (!record)
    return fail(Error::msg(fmt::format("Instance '{}' was not found or is damaged.", id)));
  return std::move(*record);
}

Status save_instance(const Folders& folders, const Instance& instance) {
  return save_instance_in(instance_dir(folders, instance.id), instance);
}

Status save_instance_in(const fs::path& folder, const Instance& instance) {
  return write_atomic(folder / "instance.json", instance_file_text(instance), Durability::Record);
}

std::vector<Instance> scan_instances(const Folders& folders) {
  std::vector<Instance> out;
  const fs::path instances = instances_dir(folders);
  // A link in the instances folder is an instance where it points.
  auto listing = list_dir(instances, Links::Follow);
  if (!listing) return out;
  for (const DirEntry& entry : listing->entries) {
    const std::string& name = entry.name;
    const fs::path folder = instances / name;
    // A folder name that is not UTF-8 has no id the UI could send back, and
    // repairing the record to the lossy text would save it into a second,
    // new folder.
    if (lossy_utf8(name) != name) continue;
    // Its record is there from the start, but the instance is not whole yet.
    if (is_unfinished(folder)) continue;
    auto record = read_instance_file(folder / "instance.json");
    if (!record) continue;
    if (record->id != name) {
      record->id = name;
      (void)save_instance(folders, *record);
    }
    out.push_back(std::move(*record));
  }
  std::stable_sort(out.begin(), out.end(), [](const Instance& a, const Instance& b) {
    return a.last_played.value_or(a.created_at) > b.last_played.value_or(b.created_at);
  });
  return out;
}

std::vector<std::string> instance_game_dirs(const Folders& folders) {
  std::vector<std::string> dirs;
  for (const Instance& i : scan_instances(folders))
    if (i.game_dir) dirs.push_back(*i.game_dir);
  return dirs;
}

fs::path resolve_game_dir(const Folders& folders, const Instance& instance) {
  if (instance.game_dir && !is_blank(*instance.game_dir)) return fs::path(*instance.game_dir);
  return instance_dir(folders, instance.id) / "minecraft";
}

InstanceView instance_view(const Folders& folders, const RunningGames& running_games,
                           Instance instance) {
  const bool running = running_games.is_running(instance.id);
  InstanceView view;
  view.path = path_text(instance_dir(folders, instance.id));
  view.resolved_game_dir = path_text(resolve_game_dir(folders, instance));
  view.running = running;
  view.instance = std::move(instance);
  return view;
}

namespace {

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The name lower-cased and mapped to ASCII letters, digits and "-". Only two
// non-ASCII characters lower-case to ASCII letters: KELVIN SIGN (to "k") and
// CAPITAL I WITH DOT ABOVE (to "i" and a combining dot, which becomes "-").
// Every other character turns into "-"; how many does not matter, since runs
// of "-" collapse afterwards.
std::string ascii_slug_chars(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (is_ascii_alnum(c)) {
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    } else if (name.substr(i, 3) == "\xE2\x84\xAA") {
      out += 'k';
      i += 2;
    } else if (name.substr(i, 2) == "\xC4\xB0") {
      out += "i-";
      i += 1;
    } else {
      out += '-';
    }
  }
  return out;
}

}  // namespace

std::string new_instance_id(std::string_view name) {
  std::string mapped = ascii_slug_chars(name);
  std::string slug;
  std::size_t start = 0;
  while (start <= mapped.size()) {
    std::size_t end = mapped.find('-', start);
    if (end == std::string::npos) end = mapped.size();
    if (end > start) {
      if (!slug.empty()) slug += '-';
      slug.append(mapped, start, end - start);
    }
    start = end + 1;
  }
  if (slug.size() > 24) slug.resize(24);
  std::string digits = uuid_v4_simple().substr(0, 6);
  return slug.empty() ? "instance-" + digits : slug + "-" + digits;
}

Result<ClaimedFolder> claim_instance_folder(const Folders& folders, std::string_view name) {
  const fs::path instances = instances_dir(folders);
  TRY(make_dirs(instances));
  for (int tries = 0;; ++tries) {
    std::string id = new_instance_id(name);
    fs::path folder = instances / fs::path(id);
    auto made = TRY(make_new_dir(folder));
    if (made) return ClaimedFolder{std::move(id), std::move(folder)};
    if (tries >= 64) return fail(Error::from_errno(EEXIST));
  }
}

}  // namespace quarn
