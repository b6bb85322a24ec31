#pragma once
// Host facts of other platforms, so the game documents' own examples can be
// checked as written.

#include "platform/os_facts.hpp"

namespace quarn::testing {

inline OsFacts windows_facts() {
  OsFacts f;
  f.os_name = "windows";
  f.arch = "x86_64";
  f.arch_bits = "64";
  f.classpath_separator = ';';
  f.path_separator = '\\';
  f.java_executable = "javaw.exe";
  f.natives_key = "windows";
  f.runtime_platform = "windows-x64";
  f.java_file = "java.exe";
  f.executable_bits = false;
  return f;
}

}  // namespace quarn::testing
