#pragma once
// The player's own skin library: PNG images in the app data folder's
// "skins" folder, listed newest first in its index.json.

#include <mutex>

namespace quarn {

// Every read-change-write of the index holds this, from the synchronous
// commands and from the asynchronous ones alike, so two additions at the
// same moment keep both.
struct SkinLibrary {
  std::mutex index;
};

}  // namespace quarn
