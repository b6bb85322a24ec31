#pragma once
// Facts about the host that the game's own formats spell per operating
// system. Everything else in the program asks these instead of naming an OS.
// Code that reads the game's documents takes an OsFacts argument (defaulting
// to os_facts()) so that install and launch always agree, and so that the
// documents' other-platform examples can be checked with other facts.

#include <string>

namespace quarn {

struct OsFacts {
  std::string os_name;           // as version rules name it: "linux"
  std::string arch;              // as version rules name it: "x86_64"
  std::string arch_bits;         // replaces "${arch}" in natives keys: "64"
  char classpath_separator;      // ':'
  char path_separator;           // '/'
  std::string java_executable;   // the windowless Java launcher: "java"
  std::string os_version;        // the kernel release, for version rules
  std::string natives_key;       // key of a library's `natives` map: "linux"
  std::string runtime_platform;  // platform key of the Java runtime index: "linux"
  std::string java_file;         // the launcher inside a Java home's bin: "java"
  bool executable_bits = true;   // files need an execute permission to run
};

const OsFacts& os_facts();

}  // namespace quarn
