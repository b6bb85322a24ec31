#pragma once
// The program's own process: its id, a thread with a stack of a chosen size,
// and ending at once.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "util/error.hpp"

namespace quarn {

std::uint32_t this_process_id();

// Runs `fn` on a thread of its own with a stack of `stack_bytes` and waits
// for it; fails only when the thread cannot be made.
Status run_on_big_stack(const std::function<void()>& fn, std::size_t stack_bytes = 8u << 20);

// Flushes the standard streams and ends the process with `status` at once:
// threads still at work are abandoned, no destructor runs.
[[noreturn]] void end_process(int status);

}  // namespace quarn
