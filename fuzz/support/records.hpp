#pragma once
// Checks shared by the targets of records read with the JSON toolkit.

#include <functional>
#include <string>
#include <type_traits>

#include "support/check.hpp"
#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn::fuzz {

// A record read on both roads: when the text road accepts, the value road
// (the generic value parsed from the same text) accepts too and gives the
// same record. `text_of` shows a record when they differ.
template <class R>
void check_roads_agree(const Result<R>& text_read, const Result<R>& value_read,
                       const std::type_identity_t<std::function<std::string(const R&)>>& text_of,
                       const char* file, int line) {
  if (!text_read) return;
  if (!value_read)
    fail("the value road accepts what the text road accepts", file, line,
         value_read.error().display());
  if (!(*text_read == *value_read))
    fail("both roads give the same record", file, line,
         text_of ? text_of(*text_read) + "\n  vs\n  " + text_of(*value_read) : std::string());
}

}  // namespace quarn::fuzz

#define FUZZ_CHECK_ROADS_AGREE(text_read, value_read, text_of) \
  ::quarn::fuzz::check_roads_agree(text_read, value_read, text_of, __FILE__, __LINE__)
