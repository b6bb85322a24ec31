#pragma once
// What a result shows the player, for tables of the errors a call gives.

#include <string>

#include "util/error.hpp"

namespace quarn::testing {

// The error's display text ("File error: …"), or "" for a success.
template <class T>
std::string error_text(const Result<T>& result) {
  return result ? std::string() : result.error().display();
}

}  // namespace quarn::testing
