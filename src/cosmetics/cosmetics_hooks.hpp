#pragma once
// What the launch needs of the skins and capes subsystem that is built apart
// from it. An empty slot means no proof of identity can be made yet.

#include <functional>
#include <string>

#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct AppState;

struct CosmeticsHooks {
  // A signed proof of identity for the cosmetics service, as the JSON value
  // that goes under "proof" in a request body.
  std::function<Result<json::Value>(AppState&, const std::string& uuid,
                                    const std::string& access_token, const std::string& purpose)>
      build_proof;
};

CosmeticsHooks& cosmetics_hooks();

}  // namespace quarn
