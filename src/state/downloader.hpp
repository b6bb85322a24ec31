#pragma once

#include "net/download.hpp"
#include "state/core.hpp"
#include "state/settings_store.hpp"

namespace quarn {

// The download manager as the program runs it: its HTTP client and runtime,
// the player's downloadConcurrency and the program's claims on destinations.
inline Downloader downloader(const Core& core) {
  return Downloader{core.client, core.app_handle.runtime, clone_settings(core).download_concurrency,
                    core.download_claims};
}

}  // namespace quarn
