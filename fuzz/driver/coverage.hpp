#pragma once
// The coverage map the instrumented readers write into: GCC's
// -fsanitize-coverage=trace-pc,trace-cmp calls land in coverage.cpp, which
// counts edges (pairs of blocks) in one byte map, AFL's layout, so that the
// same map serves afl-fuzz (in its shared memory) and the driver's own loop.

#include <cstddef>
#include <cstdint>

namespace quarn::fuzz {

constexpr std::size_t kLocalMapSize = 1 << 16;

// Points the map at `map` of `size` bytes (a power of two); before any call
// the map is a local one of kLocalMapSize bytes.
void use_map(std::uint8_t* map, std::size_t size);
std::uint8_t* map();
std::size_t map_size();
// Clears the map and forgets the previous block, before each input.
void reset_coverage();

// Constants the readers compared input against, for the mutator to try.
struct Constant {
  std::uint64_t value;
  std::uint8_t size;  // bytes
};
// Up to `max` recently seen constants, copied to `out`; returns how many.
std::size_t recent_constants(Constant* out, std::size_t max);

}  // namespace quarn::fuzz
