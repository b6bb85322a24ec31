#pragma once
// Facts about the host that the game's own formats spell per operating
// system. Everything else in the program asks these instead of naming an OS.

#include <string>

namespace quarn {

struct OsFacts {
  std::string os_name;              // as version rules name it: "linux"
  std::string arch;                 // as version rules name it: "x86_64"
  std::string arch_bits;            // replaces "${arch}" in natives keys: "64"
  char classpath_separator;         // ':'
  char path_separator;              // '/'
  std::string java_executable;      // the windowless Java launcher: "java"
  std::string os_version;           // the kernel release, for version rules
};

const OsFacts& os_facts();

}  // namespace quarn
