#pragma once
// What a fuzz target asserts beyond "no crash": a property that fails prints
// what differed and aborts, so the driver keeps the input.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quarn::fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line,
                              std::string_view detail = {}) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
  if (!detail.empty())
    std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace quarn::fuzz

// FUZZ_CHECK(cond) and FUZZ_CHECK_EQ(a, b) for values that print as text
// (std::string, string_view); the second shows both sides.
#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::quarn::fuzz::fail(#cond, __FILE__, __LINE__))
#define FUZZ_CHECK_EQ(a, b)                                                            \
  do {                                                                                 \
    const auto& fuzz_a_ = (a);                                                         \
    const auto& fuzz_b_ = (b);                                                         \
    if (!(fuzz_a_ == fuzz_b_))                                                         \
      ::quarn::fuzz::fail(#a " == " #b, __FILE__, __LINE__,                            \
                          std::string(fuzz_a_) + "\n  vs\n  " + std::string(fuzz_b_)); \
  } while (0)
