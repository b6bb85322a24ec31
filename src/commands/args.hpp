#pragma once
// Argument records that many commands take.

#include <cstdint>
#include <string>

#include "commands/router.hpp"

namespace quarn {

// An instance, a memory, a skin, a task, a server… by its id.
struct IdArgs {
  std::string id;
  static ArgFields<IdArgs> fields() { return {arg("id", &IdArgs::id)}; }
};

// A file or folder the player picked.
struct PathArgs {
  std::string path;
  static ArgFields<PathArgs> fields() { return {arg("path", &PathArgs::path)}; }
};

// How many of the newest to list.
struct LimitArgs {
  std::uint64_t limit = 0;
  static ArgFields<LimitArgs> fields() {
    return {arg("limit", &LimitArgs::limit, json::read_usize)};
  }
};

// One kind of an instance's content ("mod", "resourcepack", "shader").
struct ContentKindArgs {
  std::string id;
  std::string project_type;
  static ArgFields<ContentKindArgs> fields() {
    return {arg("id", &ContentKindArgs::id), arg("projectType", &ContentKindArgs::project_type)};
  }
};

}  // namespace quarn
