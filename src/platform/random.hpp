#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quarn {

// Fills `out` from the operating system's random generator.
void secure_random(void* out, std::size_t n);

// A random UUID version 4: hyphenated lower case (36 characters) or the 32 hex
// digits alone.
std::string uuid_v4();
std::string uuid_v4_simple();

}  // namespace quarn
