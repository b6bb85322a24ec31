#pragma once
// What the cosmetics token needs of the skins and capes subsystem, filled by
// its install step. An empty slot means no proof of identity can be made yet.

#include <functional>
#include <string>

#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct Services;

struct ProofSeam {
  // A signed proof of identity for the cosmetics service, as the JSON value
  // that goes under "proof" in a request body.
  std::function<Result<json::Value>(const Services&, const std::string& uuid,
                                    const std::string& access_token, const std::string& purpose)>
      build_proof;
};

}  // namespace quarn
