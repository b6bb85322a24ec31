#include "coverage.hpp"

#include <cstring>

namespace quarn::fuzz {
namespace {

std::uint8_t local_map[kLocalMapSize];
std::uint8_t* the_map = local_map;
std::size_t mask = kLocalMapSize - 1;
std::uintptr_t previous = 0;

constexpr std::size_t kConstants = 512;
Constant constants[kConstants];
std::size_t constants_seen = 0;

inline std::uintptr_t spread(std::uintptr_t pc) {
  return static_cast<std::uintptr_t>((static_cast<std::uint64_t>(pc) * 0x9E3779B97F4A7C15ull) >>
                                     32);
}

inline void hit(std::uintptr_t pc) {
  std::uintptr_t here = spread(pc);
  ++the_map[(here ^ previous) & mask];
  previous = here >> 1;
}

// A comparison against a constant counts how many low bytes already match, so
// that an input creeping towards a magic value (a format's tag, a length, a
// switch case) is kept on the way.
inline void compared(std::uintptr_t pc, std::uint64_t constant, std::uint64_t value,
                     std::uint8_t size) {
  if (constant == value) return;
  std::uint64_t differ = constant ^ value;
  unsigned matched = static_cast<unsigned>(__builtin_ctzll(differ)) / 8;
  if (matched) ++the_map[(spread(pc) + matched) & mask];
  if (size >= 2 && constant > 0xff) {
    constants[constants_seen % kConstants] = {constant, size};
    ++constants_seen;
  }
}

}  // namespace

void use_map(std::uint8_t* map, std::size_t size) {
  the_map = map;
  mask = size - 1;
}
std::uint8_t* map() {
  return the_map;
}
std::size_t map_size() {
  return mask + 1;
}
void reset_coverage() {
  std::memset(the_map, 0, mask + 1);
  previous = 0;
}

std::size_t recent_constants(Constant* out, std::size_t max) {
  std::size_t n = constants_seen < kConstants ? constants_seen : kConstants;
  if (n > max) n = max;
  std::memcpy(out, constants, n * sizeof(Constant));
  return n;
}

}  // namespace quarn::fuzz

using quarn::fuzz::compared;
using quarn::fuzz::hit;

#define QUARN_PC reinterpret_cast<std::uintptr_t>(__builtin_return_address(0))

extern "C" {
void __sanitizer_cov_trace_pc() {
  hit(QUARN_PC);
}

void __sanitizer_cov_trace_cmp1(std::uint8_t, std::uint8_t) {}
void __sanitizer_cov_trace_cmp2(std::uint16_t, std::uint16_t) {}
void __sanitizer_cov_trace_cmp4(std::uint32_t, std::uint32_t) {}
void __sanitizer_cov_trace_cmp8(std::uint64_t, std::uint64_t) {}
void __sanitizer_cov_trace_cmpf(float, float) {}
void __sanitizer_cov_trace_cmpd(double, double) {}
void __sanitizer_cov_trace_const_cmp1(std::uint8_t, std::uint8_t) {}
void __sanitizer_cov_trace_const_cmp2(std::uint16_t c, std::uint16_t v) {
  compared(QUARN_PC, c, v, 2);
}
void __sanitizer_cov_trace_const_cmp4(std::uint32_t c, std::uint32_t v) {
  compared(QUARN_PC, c, v, 4);
}
void __sanitizer_cov_trace_const_cmp8(std::uint64_t c, std::uint64_t v) {
  compared(QUARN_PC, c, v, 8);
}
// cases[0] is the number of cases, cases[1] the operand's width in bits;
// which case is taken the blocks already tell, this only guides the mutator.
void __sanitizer_cov_trace_switch(std::uint64_t value, std::uint64_t* cases) {
  std::uint8_t size = static_cast<std::uint8_t>(cases[1] / 8);
  if (size < 2) return;
  std::uintptr_t pc = QUARN_PC;
  for (std::uint64_t i = 0; i < cases[0] && i < 16; ++i) compared(pc, cases[2 + i], value, size);
}
}
