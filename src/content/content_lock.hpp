#pragma once
// One lock per instance over the read-change-write cycles of its
// content.json and trash.json (the scan's end, the trash commands, the plan
// worker), so none loses another's change. It is held over loading, changing
// and saving, never over hashing or a request.

#include <memory>
#include <string>
#include <string_view>

#include "util/keyed_locks.hpp"

namespace quarn {

struct ContentLocks {
  KeyedLocks locks;
};

// Waits until no other thread holds the instance's content lock.
KeyedLocks::Hold hold_content_lock(ContentLocks& locks, std::string_view instance_id);

}  // namespace quarn
