#pragma once

#include "net/download.hpp"
#include "state/app_state.hpp"
#include "state/settings_store.hpp"

namespace quarn {

// The download manager as the program runs it: its HTTP client and runtime,
// and the player's downloadConcurrency.
inline Downloader downloader(const AppState& state) {
  return Downloader{state.client, state.app_handle.runtime,
                    clone_settings(state).download_concurrency};
}

}  // namespace quarn
