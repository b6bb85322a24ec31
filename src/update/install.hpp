#pragma once
// Installing an offered update over the running program's file: the refusals
// first, then the download into the cache, its signature, its kind, and the
// swap. Restarting into the new file is the caller's (restart.hpp).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "net/endpoints.hpp"
#include "net/http_client.hpp"
#include "update/feed.hpp"
#include "update/minisign.hpp"
#include "util/event.hpp"
#include "util/json.hpp"

namespace quarn {

// The largest program an update may bring.
inline constexpr std::uint64_t kUpdateSizeCap = std::uint64_t{256} << 20;

// What the page hears of a download: Started once the answer's head is in
// (with its length when the server declares one), Progress with the bytes
// received since the last one, Finished once the body is whole.
struct UpdateEvent {
  enum class Kind { Started, Progress, Finished };
  Kind kind = Kind::Started;
  std::optional<std::uint64_t> content_length;  // Started
  std::uint64_t chunk_length = 0;               // Progress
};

// The `updater://progress` payload: the lengths only where the event has
// them.
struct UpdateProgress {
  std::uint64_t handle = 0;
  std::string event;
  std::optional<std::uint64_t> content_length;
  std::optional<std::uint64_t> chunk_length;
};
void write_node(json::Writer& w, const UpdateProgress& v);
std::string ts_node(json::TsSink& ts, std::type_identity<UpdateProgress>);

inline constexpr Event<UpdateProgress> kUpdateProgress{"updater://progress"};

// {"handle": H, "event": "Started"|"Progress"|"Finished", "contentLength": N
// (when known) | "chunkLength": N}
UpdateProgress update_progress(std::uint64_t handle, const UpdateEvent& event);

struct UpdateInstall {
  const HttpClient& client;
  const Endpoint& updates;  // the one origin plain http may use
  const UpdateOffer& offer;
  const MinisignKey& key;
  std::filesystem::path cache_dir;  // the download lands here, and goes again
  std::filesystem::path program;    // the file the update replaces
  std::uint64_t size_cap = kUpdateSizeCap;
  // Whether a game runs or starts now.
  std::function<bool()> games_busy = {};
  // The package the system's package manager installed `program` from, if
  // it did.
  std::function<std::optional<std::string>(const std::filesystem::path&)> owning_package = {};
  std::function<void(const UpdateEvent&)> on_event = [](const UpdateEvent&) {};
  // Progress events come at most this often; the pieces between add up.
  std::chrono::milliseconds progress_interval{100};
};

// "This copy of Quarn was installed by your system's package manager
// (package {}), so it can't update itself. Install the new version through
// the package manager."
Error package_managed_refusal(std::string_view package);

// Steps 4 and 5 below: the program streamed into the file `into` and its
// signature checked as it arrives (a legacy signature once it is whole).
Status fetch_signed_update(const UpdateInstall& install, const std::filesystem::path& into);

// In this order, each failure ending it with nothing at or beside `program`
// changed:
// 1. a game runs or starts: "Close Minecraft first. Updating restarts Quarn.";
// 2. the package manager owns the program: package_managed_refusal();
// 3. the program's folder can't be written (a temporary is made there now):
//    "This copy of Quarn can't update itself because its folder is read-only.
//    Install the new version the way you installed this one.";
// 4. the download, https or under `updates` at every hop, at most `size_cap`
//    bytes (a longer declared length is refused before the body);
// 5. the signature against `key`: signature_mismatch();
// 6. "The update isn't a Linux x86-64 program.";
// 7. the program's own version (its version note) is the offer's version,
//    which is newer than the offer's current_version: else "The update
//    file is not the version offered (it is {found, or unknown}).";
// 8. the swap: the temporary filled, flushed and renamed over `program`.
// Runs on a worker thread; blocks on the network and the disk.
Status install_update_file(const UpdateInstall& install);

}  // namespace quarn
