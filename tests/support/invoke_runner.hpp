#pragma once
// Runs the real quarn-invoke binary with a script on standard input.

#include <string>
#include <vector>

#include "util/json.hpp"

namespace quarn::testing {

struct InvokeRun {
  int exit_code = -1;
  std::vector<json::Value> lines;  // every output line, parsed
  std::string raw;                 // the whole output as printed
  std::string err;

  // The reply with this id, or null.
  json::Value reply(const json::Value& id) const;
  // The value of the reply with this id, which must have succeeded: else the
  // test fails with the reply and the runner's errors.
  json::Value ok(const json::Value& id) const;
  std::vector<json::Value> events(const std::string& name) const;
};

// `env` entries are "NAME=value", added to the current environment.
InvokeRun run_invoke(const std::string& input, const std::vector<std::string>& args = {},
                     const std::vector<std::string>& env = {});

}  // namespace quarn::testing
