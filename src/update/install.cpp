/*
 * Replaces the program's file with a downloaded update, and reports the download's progress to the
 * page. install_update_file runs the cheap refusals first and reserves the replacement beside the
 * program, then fetch_signed_update streams the body into a cache file and a signature verifier at
 * once. Only a file that passes the signature, ELF and version checks, in that order, reaches the
 * swap. The other functions shape progress events for the page.
 */
#include "update/install.hpp"

#include <fmt/format.h>

#include <array>

#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "platform/program_file.hpp"
#include "platform/random.hpp"
#include "update/elf_check.hpp"
#include "update/fetch.hpp"
#include "update/semver.hpp"
#include "util/base64.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

// The shift turns bytes into whole MiB, so a cap of 256 << 20 reads as 256.
Error too_large(std::uint64_t cap) {
  return Error::msg(
      fmt::format("The update is larger than {} MiB, more than Quarn takes.", cap >> 20));
}

// The download in the cache, removed whatever happens to the install.
class CachedDownload {
 public:
  explicit CachedDownload(fs::path path) : path_(std::move(path)) {}
  // Runs on success and failure alike, also when the file was never created, so the result of the
  // removal is ignored.
  ~CachedDownload() { (void)remove_entry(path_); }
  CachedDownload(const CachedDownload&) = delete;
  CachedDownload& operator=(const CachedDownload&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Streams the program into `file`, feeding the verifier and telling the
// page; fails unless the body arrived whole.
Status download(const UpdateInstall& u, FileHandle& file, MinisignVerifier& verifier) {
  using Clock = std::chrono::steady_clock;
  const std::string title = "Quarn " + u.offer.version;
  // A handler can only return false to stop the stream, so the reason is kept here and takes
  // precedence over what the stream itself reports.
  std::optional<Error> refused;
  std::optional<std::uint64_t> declared;
  std::uint64_t received = 0, unreported = 0;
  auto last_report = Clock::now();
  // Sends the bytes gathered since the last event and restarts the interval. With nothing gathered
  // it stays silent, so no Progress event carries zero.
  auto report_progress = [&] {
    if (unreported == 0) return;
    u.on_event({UpdateEvent::Kind::Progress, std::nullopt, unreported});
    unreported = 0;
    last_report = Clock::now();
  };

  StreamHandlers handlers;
  handlers.on_head = [&](const HttpHead& head) {
    if (!head.success()) {
      refused = Error::http(status_error_text(head.status, head.url));
      return false;
    }
    // An answer that declares no length passes here; the running count in on_chunk then enforces
    // the cap.
    if (head.content_length && *head.content_length > u.size_cap) {
      refused = too_large(u.size_cap);
      return false;
    }
    declared = head.content_length;
    last_report = Clock::now();
    u.on_event({UpdateEvent::Kind::Started, declared, 0});
    return true;
  };
  handlers.on_chunk = [&](std::string_view piece) {
    // Tested before the write, so the file never grows past the cap, whatever length was declared.
    if (received + piece.size() > u.size_cap) {
      refused = too_large(u.size_cap);
      return false;
    }
    if (auto written = file.write_all(piece); !written) {
      refused = written.error();
      return false;
    }
    // The verifier must get exactly the bytes written to the file, in the same order.
    verifier.update(piece);
    received += piece.size();
    unreported += piece.size();
    if (Clock::now() - last_report >= u.progress_interval) report_progress();
    return true;
  };
  auto end = stream_update_address(u.client, u.updates, u.offer.download.url, title, std::nullopt,
                                   handlers);
  if (refused) return fail(*std::move(refused));
  if (!end) return fail(std::move(end.error()));
  // Catches a body that ended early without a stream error; it can be tested only when a length
  // was declared.
  if (declared && received != *declared)
    return fail(
        Error::http(fmt::format("request to {} failed: the answer ended after {} of {} bytes",
                                u.offer.download.url, received, *declared)));
  // Sends what the interval held back, so the Progress lengths add up to `received` before
  // Finished goes out.
  report_progress();
  u.on_event({UpdateEvent::Kind::Finished, std::nullopt, 0});
  return ok();
}

// The signature vouches for the file, not for the version the feed names:
// without this an older signed build could be offered as a new one.
Status check_offered_version(const fs::path& file, const UpdateOffer& offer) {
  auto found = TRY(program_version(file));
  const auto carried = found ? parse_semver(*found) : std::nullopt;
  const auto running = parse_semver(offer.current_version);
  // The text must equal the offered version exactly and also be newer than the running one. With
  // 1.2.0 running and 1.3.0 offered, a file carrying 1.1.0 fails the first test; a file without a
  // version note is refused as "unknown".
  if (found && *found == offer.version && carried && running &&
      compare_semver(*carried, *running) > 0)
    return ok();
  return fail(Error::msg(fmt::format("The update file is not the version offered (it is {}).",
                                     found ? *found : "unknown")));
}

}  // namespace

namespace {

// Indexed by the value of UpdateEvent::Kind, so the order must follow that enum. The same names
// form the event's TypeScript union.
constexpr std::array<std::string_view, 3> kUpdateEventNames{"Started", "Progress", "Finished"};

const std::vector<json::Field<UpdateProgress>>& progress_fields() {
  // Never destroyed: a background thread may still write one while the process exits.
  static const auto& fields = *new std::vector<json::Field<UpdateProgress>>{
      json::field("handle", &UpdateProgress::handle),
      json::typed(json::field("event", &UpdateProgress::event),
                  json::ts_literals_of(kUpdateEventNames)),
      json::field("contentLength", &UpdateProgress::content_length),
      json::field("chunkLength", &UpdateProgress::chunk_length),
  };
  return fields;
}

}  // namespace

// Absent lengths are left out rather than written; ts_node passes the same Omit so that the
// declaration matches.
void write_node(json::Writer& w, const UpdateProgress& v) {
  json::write_record(w, v, progress_fields(), json::Absent::Omit);
}

std::string ts_node(json::TsSink& ts, std::type_identity<UpdateProgress>) {
  return json::ts_record(ts, "UpdateProgress", progress_fields(), json::Absent::Omit);
}

// Each length is copied only for its own kind. Finished carries neither, nor does Started when the
// server declared no length.
UpdateProgress update_progress(std::uint64_t handle, const UpdateEvent& event) {
  UpdateProgress progress{handle, std::string(kUpdateEventNames[static_cast<int>(event.kind)]),
                          std::nullopt, std::nullopt};
  if (event.kind == UpdateEvent::Kind::Started) progress.content_length = event.content_length;
  if (event.kind == UpdateEvent::Kind::Progress) progress.chunk_length = event.chunk_length;
  return progress;
}

Error package_managed_refusal(std::string_view package) {
  return Error::msg(fmt::format(
      "This copy of Quarn was installed by your system's package manager (package {}), so it "
      "can't update itself. Install the new version through the package manager.",
      package));
}

Status install_update_file(const UpdateInstall& u) {
  // Both callbacks are optional, and an unset one skips its check.
  if (u.games_busy && u.games_busy())
    return fail(Error::msg("Close Minecraft first. Updating restarts Quarn."));
  // Replacing a file the package manager owns would be undone, or break, at
  // the package's next upgrade, and its checks would find the file changed.
  if (u.owning_package)
    if (auto package = u.owning_package(u.program)) return fail(package_managed_refusal(*package));
  // Made before the download, so a folder that can't be written is refused without fetching
  // anything. An empty result means that case; other failures return through TRY.
  auto replacement = TRY(ProgramReplacement::create_beside(u.program));
  if (!replacement)
    return fail(Error::msg(
        "This copy of Quarn can't update itself because its folder is read-only. Install the new "
        "version the way you installed this one."));

  TRY(make_dirs(u.cache_dir));
  // Set up before the fetch, so a partial download is removed too. The random name keeps two
  // installs from writing to the same file.
  CachedDownload cached(u.cache_dir / fmt::format("quarn-update-{}.part", uuid_v4_simple()));
  TRY(fetch_signed_update(u, cached.path()));
  TRY(check_x86_64_program(cached.path()));
  TRY(check_offered_version(cached.path(), u.offer));
  // `cached` is still alive during this call, so its file exists while the replacement is filled
  // from it.
  return replacement->replace_with(cached.path());
}

Status fetch_signed_update(const UpdateInstall& u, const fs::path& into) {
  // A signature that isn't valid base64 gets the same error as one that doesn't match, and it
  // fails before any request is made.
  auto signature = base64_decode(u.offer.download.signature);
  if (!signature) return fail(signature_mismatch());
  auto verifier = TRY(MinisignVerifier::begin(u.key, *signature));
  {
    // The inner scope ends the file's use before finish goes back to it by path, and a failed
    // close is reported instead of lost.
    auto file = TRY(create_or_truncate(into, 0600));
    TRY(download(u, file, verifier));
    TRY(file.close());
  }
  return verifier.finish(into);
}

}  // namespace quarn
