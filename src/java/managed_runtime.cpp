/*
 * Makes sure one of Mojang's Java runtimes is installed under "runtimes" and returns its
 * executable. ensure_java_runtime looks the component up in the runtime index, fetches its
 * manifest, lays out the files, starts the new Java once and only then writes the marker. A first
 * install is built in its final folder; an update is built in a ".next" folder beside the working
 * one and renamed into place by swap_in. When the index can't be had an installed runtime will do,
 * and when it has no entry for the platform a Java of the same major version found on the machine
 * is used.
 */
#include "java/managed_runtime.hpp"

#include <fmt/format.h>

#include "java/discovery.hpp"
#include "java/runtime_folders.hpp"
#include "java/runtime_records.hpp"
#include "net/download.hpp"
#include "net/http.hpp"
#include "platform/copy_dir.hpp"
#include "platform/file_moves.hpp"
#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "platform/path_queries.hpp"
#include "platform/permissions.hpp"
#include "platform/place_file.hpp"
#include "platform/probe_process.hpp"
#include "platform/symlinks.hpp"
#include "state/downloader.hpp"
#include "state/settings_store.hpp"
#include "util/hash.hpp"
#include "util/paths.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

// The set of characters is given with its length because its fourth one is a NUL, where a plain C
// string would end.
Status check_component(std::string_view component) {
  // The name is one folder under "runtimes": it must never be that folder
  // itself, a way out of it, or a name the staging copies use.
  bool bad = component.empty() || component == "." || component == ".." ||
             component.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos;
  if (bad)
    return fail(
        Error::msg(fmt::format("\"{}\" isn't a Java runtime that can be installed.", component)));
  return ok();
}

Result<json::Value> runtime_index_object(const json::Value& v) {
  if (!v.is_object()) return fail(Error::json("invalid type: expected a map of platforms"));
  return v;
}

// A link's target stays inside the runtime folder when read from where the
// link lies.
bool link_stays_inside(std::string_view link_path, const std::string& target) {
  fs::path t(target);
  if (target.empty() || t.is_absolute()) return false;
  // Worked out from the text alone. For the link "bin/java", the target "../lib/java" becomes
  // "lib/java" and passes, while "../../x" becomes "../x" and is refused.
  fs::path resolved = (fs::path(std::string(link_path)).parent_path() / t).lexically_normal();
  return !resolved.empty() && *resolved.begin() != ".." && !resolved.is_absolute();
}

bool links_to(const fs::path& full, const std::string& target) {
  auto text = read_link(full);
  return text && *text == fs::path(target);
}

Status place_link(const fs::path& full, const std::string& target) {
  if (links_to(full, target)) return ok();
  // Looks at the link itself, so a wrong link that points to a folder is still removed. A real
  // folder is left where it is.
  auto st = file_info(full, Links::NoFollow);
  if (st && !st->is_directory()) (void)remove_entry(full);
  TRY(make_dirs(full.parent_path()));
  Status made = make_symlink(target, full);
  // Two installs that need one runtime lay it out at once: the other one's
  // link is as good as ours.
  if (!made && links_to(full, target)) return ok();
  return made;
}

// Sorts the manifest's entries first, then downloads, then sets permissions, then makes links. The
// order matters: permissions can only be set on files that are there.
Status lay_out_runtime(const Core& core, const TaskHandle& task, const fs::path& target,
                       const RuntimeManifest& manifest, const OsFacts& facts) {
  std::vector<DownloadItem> items;
  std::vector<fs::path> executables;
  std::vector<std::pair<fs::path, std::string>> links;
  for (const auto& [path, entry] : manifest.files) {
    auto full = document_path(target, path);
    // One path that can't be placed under target ends the layout before any download starts.
    if (!full) return fail(full.error());
    if (entry.type == "directory") {
      TRY(make_dirs(*full));
    } else if (entry.type == "file" && entry.downloads) {
      const RuntimeRaw& raw = entry.downloads->raw;
      DownloadItem item;
      item.url = raw.url;
      item.path = *full;
      // A size of 0 or an empty hash is left unset, so it isn't handed on as something the file
      // must match.
      if (raw.size != 0) item.size = raw.size;
      if (!raw.sha1.empty()) item.sha1 = raw.sha1;
      items.push_back(std::move(item));
      if (entry.executable) executables.push_back(*full);
    } else if (entry.type == "link" && entry.target && facts.executable_bits) {
      // A link that would lead out of the runtime is skipped; the rest is still laid out.
      if (link_stays_inside(path, *entry.target)) links.emplace_back(*full, *entry.target);
    }
  }
  if (auto st = download_files(downloader(core), task, std::move(items), false); !st) return st;
  if (facts.executable_bits) {
    // Adds the execute bits for owner, group and others and keeps the rest: 0644 becomes 0755.
    for (const auto& exe : executables) TRY(add_permissions(exe, 0111));
  }
  for (const auto& [full, link_target] : links)
    if (auto st = place_link(full, link_target); !st) return st;
  return ok();
}

// A runtime counts as installed only once its Java has started and ended well.
Status check_java_starts(const fs::path& exe, std::string_view component) {
  auto run = run_probe(exe, {"-version"}, kJavaProbeLimit);
  // It must have started, ended within the limit and returned 0.
  if (run && !run->timed_out && run->exit_code == 0) return ok();
  return fail(Error::msg(fmt::format(
      "The Java runtime {} was downloaded but doesn't start. Try again, or pick a Java in the "
      "instance's Java settings.",
      component)));
}

// Swaps by two renames: "runtimes/a" goes to "runtimes/a.old", then "runtimes/a.next" to
// "runtimes/a". An ".old" left by an earlier call is cleared first, since a folder can't be
// renamed onto one that has content. If the second rename fails, the old runtime is moved back
// before the error is returned.
Result<fs::path> swap_in(const fs::path& dir, const fs::path& staging, const fs::path& exe_of_dir) {
  fs::path old = dir;
  old += ".old";
  (void)remove_tree(old);
  // The old runtime stays in use; the finished staging folder waits for the
  // next call.
  if (!rename_replacing(dir, old)) return exe_of_dir;
  if (Status placed = rename_replacing(staging, dir); !placed) {
    (void)rename_replacing(old, dir);
    return fail(placed.error());
  }
  (void)remove_tree(old);
  return exe_of_dir;
}

}  // namespace

Result<fs::path> ensure_java_runtime(const Core& core, const TaskHandle& task,
                                     std::string_view component, std::uint32_t major,
                                     const OsFacts& facts) {
  // Must come before the name is made part of a path below.
  if (auto st = check_component(component); !st) return fail(st.error());
  if (!core.client) return fail(Error::http("no HTTP client"));
  const fs::path game_data = game_data_dir(core);
  const fs::path dir = game_data / "runtimes" / std::string(component);
  const fs::path marker = dir / ".quarn-complete";
  // Points into the final folder even while an update is built elsewhere, so it is the right
  // answer after a swap too.
  const fs::path exe = java_exe_in(dir, facts);

  const CancelFlag* cancel = task_cancel_flag(task);
  auto index =
      get_json_cached(*core.client, core.endpoints.launcher_meta.url(kRuntimeIndexPath),
                      core.data_dir / "cache" / "java-runtimes.json", runtime_index_object, cancel);
  if (!index) {
    // Without an index the installed runtime is used whatever its version. A cancel is still
    // passed on as an error.
    if (!index.error().is_cancelled() && exists_at(marker) && exists_at(exe)) return exe;
    return fail(index.error());
  }

  auto entry = runtime_entry(*index, facts.runtime_platform, component);
  if (!entry) {
    JavaSearch search = default_java_search(game_data);
    // The search starts with this machine's facts; the caller's replace them so that both look for
    // the same executable name.
    search.facts = facts;
    // The list is sorted with managed runtimes first within a major version, so one of those is
    // preferred.
    for (const auto& j : find_javas_in(search))
      if (j.major == major) return fs::path(j.path);
    return fail(Error::msg(fmt::format(
        "Mojang doesn't provide Java {} for this platform. Install Java {} and select it in the "
        "instance's Java settings.",
        major, major)));
  }
  const std::string& name = entry->version.name;
  if (runtime_complete(name, dir) && exists_at(exe)) return exe;

  // A marked runtime of any version with its executable in place is worth keeping while its update
  // is built. Anything less is completed where it lies.
  const bool has_previous = exists_at(marker) && exists_at(exe);
  fs::path target = dir;
  if (has_previous) target += ".next";
  // An earlier call finished the update but couldn't move the old runtime away; only the swap is
  // left to do.
  if (has_previous && runtime_complete(name, target)) return swap_in(dir, target, exe);

  set_task_stage(task, fmt::format("Downloading Java {} runtime", major), true);
  // A ".next" folder left by an unfinished update is used again rather than copied anew. In a
  // fresh copy the marker goes at once, as it speaks for the old version.
  if (has_previous && !exists_at(target)) {
    // Seeded with the installed runtime, the update fetches only what changed.
    if (auto st = copy_dir_all(dir, target); !st) return fail(st.error());
    (void)remove_file_at(target / ".quarn-complete");
  }

  fs::path manifest_file = core.data_dir / "cache" / fmt::format("runtime-{}.json", component);
  if (auto st = download_verified(*core.client, entry->manifest.url, manifest_file,
                                  entry->manifest.sha1, std::nullopt, cancel);
      !st)
    return fail(st.error());
  auto text = read_file(manifest_file);
  if (!text) return fail(text.error());
  auto manifest = read_runtime_manifest(*text);
  if (!manifest) return fail(manifest.error());

  if (auto st = lay_out_runtime(core, task, target, *manifest, facts); !st) return fail(st.error());
  // The last stop for a cancel before the new Java is run and marked.
  if (is_task_cancelled(task)) return fail(Error::cancelled());
  // Run from the folder it was built in, so an update that doesn't start leaves the installed
  // runtime untouched.
  if (auto st = check_java_starts(java_exe_in(target, facts), component); !st)
    return fail(st.error());
  // A marker lost to a crash only costs a fresh check of the runtime.
  TRY(write_cache_file(target / ".quarn-complete", name));
  // A first install was built in dir itself, so there is nothing to swap.
  if (!has_previous) return exe;
  return swap_in(dir, target, exe);
}

}  // namespace quarn
