#pragma once
// The updater behind the page's two shell operations: a check of the feed,
// whose offer the page holds by a handle only, and the install of an offer,
// which ends with this process becoming the new program.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/services.hpp"
#include "state/running_games.hpp"
#include "tasks/app_handle.hpp"
#include "update/feed.hpp"
#include "util/error.hpp"
#include "util/guarded.hpp"

namespace quarn {

// How the program starts again after an update: its arguments after its
// name, and what must let go first (the single-instance lock). The program's
// entry fills it; without it the program restarts with no arguments.
struct RestartPlan {
  std::vector<std::string> args;
  std::function<void()> before_exec;
};

struct UpdaterState {
  // The public key updates must be signed with, as minisign's key file in
  // base64: the build's own unless a test build was given another.
  std::string key_base64;
  Guarded<RestartPlan> restart;
  // The file an install replaces, and the exec that starts it: the real
  // ones unless a test puts its own.
  std::function<Result<std::filesystem::path>()> program_file;
  std::function<Error(const std::filesystem::path&, const std::vector<std::string>&)> exec;
  // The package the system's package manager installed a file from, if any:
  // by the system's own lists unless a test gives others.
  std::function<std::optional<std::string>(const std::filesystem::path&)> owning_package;

  struct Offers {
    std::uint64_t next = 1;
    std::map<std::uint64_t, UpdateOffer> by_handle;
  };
  Guarded<Offers> offers;
  std::atomic<bool> installing{false};
};

// What the updater works with: the outside services, the shell and runtime,
// the app data folder (its cache holds the download), the running games (no
// restart while one runs) and the updater's own state.
struct Updater : Services {
  const AppHandle& app_handle;
  const std::filesystem::path& data_dir;
  const RunningGames& running_games;
  UpdaterState& state;
};

// The build's key (QUARN_UPDATE_PUBKEY).
std::string built_in_update_key();
std::shared_ptr<UpdaterState> make_updater_state();

// The feed of the `updates` endpoint, at most 1 MiB, within `timeout`: the
// offer it makes this build, held under a new handle, or none. Runs on a
// worker thread.
Result<std::optional<UpdateOfferView>> check_for_update(const Updater& updater,
                                                        std::chrono::milliseconds timeout);

// Installs the offer behind `handle` on a worker thread, telling the page as
// "updater://progress", then restarts into it from the main thread. `done`
// runs once, only when that failed: the install's error, or "Quarn is
// updated but couldn't restart ({}). Close and reopen it." when the exec
// did. Returns at once; the work it leaves behind holds `updater`, which must
// keep what it names alive.
void start_update_install(std::shared_ptr<const Updater> updater, std::uint64_t handle,
                          std::function<void(Status)> done);

}  // namespace quarn
