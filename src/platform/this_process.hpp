#pragma once
// The program's own process: its id, a thread with a stack of a chosen size,
// its allocator's pools, and ending at once.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "util/error.hpp"

namespace quarn {

std::uint32_t this_process_id();

// Runs `fn` on a thread of its own with a stack of `stack_bytes` and waits
// for it; fails only when the thread cannot be made.
Status run_on_big_stack(const std::function<void()>& fn, std::size_t stack_bytes = 8u << 20);

// Names the calling thread as debuggers and process lists show it (at most
// 15 bytes are kept).
void name_this_thread(const char* name);

// Reads the local time zone once for the whole run. Without TZ the C library
// looks at /etc/localtime again at every local-time conversion, and libzip
// makes one for each entry of an archive it opens: a client jar's 20,000
// cost four times the rest of the open. When TZ is unset this sets it to that
// same file, so local times stay what they were; spawned children get the
// environment without it. Call first in main, before any thread starts.
void pin_local_time_zone();
// Whether pin_local_time_zone set TZ itself.
bool local_time_zone_pinned();

// Keeps the memory allocator to a few pools (kAllocatorPools) however many
// threads come and go. The runtime's pools retire idle threads and start new
// ones for the next burst of work, and the C library may give each new
// thread a pool of its own that keeps what that thread freed: an install
// left about 10 MB more behind it each time, up to the library's limit of
// eight pools per core. Call first in main.
inline constexpr int kAllocatorPools = 4;
void bound_allocator_pools();

// Flushes the standard streams and ends the process with `status` at once:
// threads still at work are abandoned, no destructor runs.
[[noreturn]] void end_process(int status);

}  // namespace quarn
