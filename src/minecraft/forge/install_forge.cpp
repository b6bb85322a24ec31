/*
 * Installs a Forge or NeoForge version and gives back its version JSON. install_forge_version
 * works out the paths, locks the version folder and returns early when an earlier install was
 * finished. Otherwise it fetches and opens the installer, whose profile decides the way: old_style
 * copies one universal jar out, while new_style unpacks and downloads libraries and then runs the
 * processors. The version file and after it the marker are written once all of that has succeeded,
 * so an install that broke off is done again.
 */
#include "minecraft/forge/install_forge.hpp"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "minecraft/forge/install_profile.hpp"
#include "minecraft/forge/processors.hpp"
#include "minecraft/install/library_paths.hpp"
#include "minecraft/install/loader_profile.hpp"
#include "net/download.hpp"
#include "net/endpoints.hpp"
#include "net/http.hpp"
#include "net/url_encode.hpp"
#include "platform/archive_files.hpp"
#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "state/downloader.hpp"
#include "state/settings_store.hpp"
#include "util/paths.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    auto step = utf8_step(bytes, i);
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

bool file_reachable_at(const fs::path& p) {
  return file_info(p).has_value();
}

// The installer and its jobs touch only the files they are given, on the
// blocking pool; a job that throws fails with the runtime's wording.
template <class F>
auto blocking(const Core& core, F&& job) -> std::invoke_result_t<F> {
  // Waits for the job to end, which is why the jobs below may capture locals by reference. There
  // are two layers of result: the outer tells whether the job ran, the inner is the job's own
  // answer.
  auto outer = core.app_handle.runtime->run_blocking(std::forward<F>(job));
  if (!outer) return fail(std::move(outer.error()));
  return std::move(*outer);
}

// The profile's libraries are run as processors or by the game, so they
// come over HTTPS, or from a service the program is pointed at.
bool allowed_library_url(const Endpoints& endpoints, std::string_view url) {
  if (url.starts_with("https://")) return true;
  for (const auto& key : endpoint_keys()) {
    const Endpoint& e = endpoints.*(key.member);
    // The endpoint's own path is left out, so any path on the same scheme, host and port matches.
    // The "/" closes the host part: a longer host name that merely starts the same does not match.
    Endpoint origin{e.scheme, e.host, e.port, ""};
    if (url.starts_with(origin.url("/"))) return true;
  }
  return false;
}

// The names and places of one install, worked out once so that every step agrees on them.
struct Paths {
  std::string label;
  std::string id;
  fs::path version_dir;
  fs::path json_file;
  // Present only after an install ran to its end; together with json_file it allows the early
  // return.
  fs::path marker;
  fs::path libraries;
  fs::path installer;
  // Handed to the processors of a new-style install and removed after it.
  fs::path data_dir;
  std::string installer_url;
};

Result<Paths> paths_for(const Core& core, const ForgeRequest& r) {
  Paths p;
  const bool neo = r.loader == "neoforge";
  p.label = loader_label(r.loader);
  p.id = forge_version_id(r);
  // For forge, game 1.20.1 and loader 47.2.0, the cached jar is
  // "forge-1.20.1-47.2.0-installer.jar" and the data folder "forge-47.2.0-data".
  std::string installer_name =
      fmt::format("{}-{}-{}-installer.jar", r.loader, r.game_version, r.loader_version);
  std::string data_name = fmt::format("{}-{}-data", r.loader, r.loader_version);
  // The texts come from instance records, which the player may edit or
  // import: each composed name must stay one name.
  TRY(check_file_name(p.id));
  TRY(check_file_name(installer_name));
  TRY(check_file_name(data_name));
  const fs::path game_data = game_data_dir(core);
  p.version_dir = game_data / "versions" / p.id;
  p.json_file = p.version_dir / (p.id + ".json");
  p.marker = p.version_dir / ".quarn-installed";
  p.libraries = libraries_dir(core);
  const fs::path installers = core.data_dir / "cache" / "installers";
  p.installer = installers / installer_name;
  p.data_dir = installers / data_name;
  // Encoded for the address only; the file names above keep the raw texts. NeoForge's address is
  // built from the loader version alone, Forge's from both, as in
  // "/1.20.1-47.2.0/forge-1.20.1-47.2.0-installer.jar".
  const std::string gv = encode_path_segment(r.game_version);
  const std::string lv = encode_path_segment(r.loader_version);
  p.installer_url =
      neo ? core.endpoints.neoforge_maven.url(fmt::format("/{}/neoforge-{}-installer.jar", lv, lv))
          : core.endpoints.forge_maven.url(
                fmt::format("/{}-{}/forge-{}-{}-installer.jar", gv, lv, gv, lv));
  return p;
}

// Answers from the version file an earlier install wrote, without using the network. A read or
// parse error is returned as it is.
Result<VersionJson> short_cut(const Paths& p) {
  auto text = TRY(read_file(p.json_file));
  return read_version_json(text);
}

Status fetch_installer(const Core& core, const TaskHandle& task, const Paths& p) {
  set_task_stage(task, fmt::format("Downloading {} installer", p.label), true);
  std::optional<std::string> checksum;
  // A failed request is not fatal and just leaves no checksum, as does a body that doesn't hold
  // one. Only a cancel ends the install here.
  auto body = http_get_bytes(*core.client, p.installer_url + ".sha1", task_cancel_flag(task));
  if (body)
    checksum = installer_checksum(*body);
  else if (body.error().is_cancelled())
    return fail(std::move(body.error()));
  // Without a checksum a cached installer is all there is to go on (an
  // offline reinstall): it is used as it is.
  if (!checksum && file_reachable_at(p.installer)) return ok();
  DownloadItem item{p.installer_url, p.installer.string(), std::nullopt, checksum};
  return download_files(downloader(core), task, {std::move(item)}, true);
}

// The installer, opened once for the whole install, and what its profile
// says.
struct OpenedInstaller {
  ZipReader archive;
  ProfileAndVersion read;
};

Result<OpenedInstaller> open_installer(const Core& core, const Paths& p) {
  auto read = blocking(core, [&installer = p.installer]() -> Result<OpenedInstaller> {
    auto archive = TRY(open_archive(installer));
    auto profile = TRY(read_install_profile(archive));
    return OpenedInstaller{std::move(archive), std::move(profile)};
  });
  // The jar is removed on failure because fetch_installer accepts a cached one as it is when no
  // checksum can be had: a damaged jar left in place would then be met again on the next try.
  if (read) return read;
  (void)remove_entry(p.installer);
  return fail(
      Error::msg(fmt::format("The {} installer was damaged ({}). Try again to download a "
                             "fresh copy.",
                             p.label, read.error().display())));
}

Result<VersionJson> old_style(const Core& core, const TaskHandle& task, const Paths& p,
                              const ZipReader& installer, const InstallProfile& profile) {
  set_task_stage(task, fmt::format("Installing {}", p.label), true);
  // This and the next dereference rely on the caller's test: old_style is chosen only when the
  // profile has an install section and version info that is not null.
  auto version = TRY(version_json_from_value(*profile.version_info));
  const LegacyInstall& install = *profile.install;
  // install.path is a library name in Maven form, matched against lib.name below;
  // install.file_path is the entry inside the installer.
  auto target = TRY(library_path(p.libraries, install.path));
  TRY(blocking(core, [&installer, entry = install.file_path, target] {
    return extract_universal_jar(installer, entry, target);
  }));
  // The universal jar now lies in the libraries folder: later steps must
  // find it there and never try to fetch it.
  for (Library& lib : version.libraries) {
    if (lib.name != install.path) continue;
    lib.url.reset();
    Artifact artifact;
    artifact.path = maven_path(install.path);
    lib.downloads = LibraryDownloads{std::move(artifact), std::nullopt};
  }
  return version;
}

// The order matters: the packed files and the downloads must be in the libraries folder before the
// processors run, since these are given that folder to work with.
Result<VersionJson> new_style(const Core& core, const TaskHandle& task, const Paths& p,
                              const ForgeRequest& r, const ZipReader& installer,
                              ProfileAndVersion& read) {
  if (!read.version_json) return fail(Error::msg("The installer is missing version.json"));
  auto version = TRY(read_version_json(*read.version_json));
  set_task_stage(task, fmt::format("Downloading {} libraries", p.label), true);

  // Points into read.profile and version, so neither list may grow or shrink while this is in use.
  std::vector<const Library*> all;
  for (const Library& lib : read.profile.libraries) all.push_back(&lib);
  for (const Library& lib : version.libraries) all.push_back(&lib);
  const std::string repository = core.endpoints.libraries.base() + "/";
  std::vector<std::pair<std::string, fs::path>> packed;
  std::vector<DownloadItem> items;
  // Every target and address is checked before anything is written.
  for (const Library* lib : all) {
    auto main = library_artifact(*lib, repository);
    if (!main) continue;
    auto target = TRY(document_path(p.libraries, main->path));
    // An empty address means the installer carries the file itself: a path "a/b.jar" is taken from
    // its entry "maven/a/b.jar" and not downloaded.
    if (main->url.empty()) {
      packed.emplace_back("maven/" + main->path, std::move(target));
      continue;
    }
    if (!allowed_library_url(core.endpoints, main->url))
      return fail(Error::msg(fmt::format("Refusing non-HTTPS download for {}", lib->name)));
    // A size of 0 or an empty hash counts as not given, so the downloader isn't handed a value
    // that no real file could match.
    std::optional<std::uint64_t> size;
    if (main->size && *main->size != 0) size = main->size;
    std::optional<std::string> sha1;
    if (main->sha1 && !main->sha1->empty()) sha1 = main->sha1;
    items.push_back({main->url, target.string(), size, sha1});
  }
  TRY(blocking(core, [&installer, packed = std::move(packed)] {
    return extract_installer_files(installer, packed);
  }));
  TRY(download_files(downloader(core), task, std::move(items), false));

  ProcessorInputs in;
  in.installer = p.installer;
  // Borrowed from the caller, which keeps the archive open until the processors are done.
  in.installer_archive = &installer;
  in.libraries = p.libraries;
  in.data_dir = p.data_dir;
  in.client_jar = r.client_jar;
  in.game_version = r.game_version;
  in.game_data = game_data_dir(core);
  in.java = r.java;
  in.label = p.label;
  TRY(run_processors(task, read.profile.data, read.profile.processors, in));
  return version;
}

}  // namespace

// Accepts a body whose first word is exactly 40 hex digits and gives them in lower case. What
// follows after white space, such as a file name, is ignored; anything else gives none.
std::optional<std::string> installer_checksum(std::string_view body) {
  if (!valid_utf8(body)) return std::nullopt;
  std::string_view text = trim_unicode_ws(body);
  // Also guards the loop and the substr below, which both count on 40 characters being there.
  if (text.size() < 40) return std::nullopt;
  // Trimming both ends only moved the start; the word ends at the first
  // white space after it, or at the end.
  text = std::string_view(text.data(), body.data() + body.size() - text.data());
  std::string word;
  for (std::size_t i = 0; i < 40; ++i) {
    if (!is_hex(text[i])) return std::nullopt;
    char c = text[i];
    word.push_back(c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  std::string_view rest = text.substr(40);
  if (!rest.empty()) {
    std::string_view trimmed = trim_unicode_ws(rest);
    // Trimming leaves the start in place only when no white space follows the 40th digit. A
    // 64-digit hash is refused this way, while a lone line break after the digits trims to nothing
    // and passes.
    if (!trimmed.empty() && trimmed.data() == rest.data()) return std::nullopt;
  }
  return word;
}

// Names the version folder and its JSON file: "neoforge-21.1.5", which leaves the game version
// out, or "1.20.1-forge-47.2.0".
std::string forge_version_id(const ForgeRequest& r) {
  if (r.loader == "neoforge") return fmt::format("neoforge-{}", r.loader_version);
  return fmt::format("{}-forge-{}", r.game_version, r.loader_version);
}

Result<VersionJson> install_forge_version(const Core& core, const TaskHandle& task,
                                          const ForgeRequest& request, KeyedLocks& locks) {
  if (!core.client) return fail(Error::http("no HTTP client"));
  auto p = TRY(paths_for(core, request));
  // Taken before the marker is looked at: a second install of the same version waits here, then
  // finds the finished one and returns early.
  auto hold = locks.hold(p.version_dir.string());
  if (file_reachable_at(p.marker) && file_reachable_at(p.json_file)) return short_cut(p);

  TRY(fetch_installer(core, task, p));
  auto opened = TRY(open_installer(core, p));
  const InstallProfile& profile = opened.read.profile;
  // Both parts are needed for the old way. A profile with only one of them goes to new_style,
  // which fails if the installer has no version.json.
  const bool old = profile.install && profile.version_info && !profile.version_info->is_null();
  auto version = TRY(old ? old_style(core, task, p, opened.archive, profile)
                         : new_style(core, task, p, request, opened.archive, opened.read));

  // Replaces the id from the installer's own JSON, so that it agrees with the folder and file name
  // the version is stored under.
  version.id = p.id;
  TRY(write_version_json(p.json_file, version));
  // Comes after the version file: a stop between the two writes leaves no marker, and the next
  // call installs again.
  TRY(write_atomic(p.marker, "ok", Durability::Record));
  // The install already counts as finished, so a failure to clear the data folder is ignored.
  if (!old) (void)remove_tree(p.data_dir);
  return version;
}

}  // namespace quarn
