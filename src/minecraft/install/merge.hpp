#pragma once
// Combining a loader's version document with the game's, and the check that
// a loader's bundled ASM can read the game's class files.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "minecraft/install/version_json.hpp"
#include "platform/os_facts.hpp"
#include "util/error.hpp"

namespace quarn {

// The loader's document (child) over the game's (parent): libraries of both
// that the rules allow, the child's first, one per library_key; the parent's
// arguments then the child's; the child's id and members where it has them;
// the parent's type.
VersionJson merge_version_json(VersionJson child, VersionJson parent,
                               const OsFacts& facts = os_facts());

// "g:a" for "g:a:v", "g:a:c" for "g:a:v:c", with "#natives" for a library
// that carries a natives map.
std::string library_key(const Library& lib);

// The highest Java whose class files that ASM version reads, or no limit.
struct AsmLimit {
  bool unlimited = false;
  std::uint32_t highest = 0;
  bool operator==(const AsmLimit&) const = default;
};
// none when the text does not start with a number.
std::optional<AsmLimit> asm_java_limit(std::string_view asm_version);

// Refuses a version whose ASM library can't read the Java it requires.
Status check_asm(const VersionJson& version, std::string_view loader,
                 std::string_view loader_version, std::string_view game_version);

}  // namespace quarn
