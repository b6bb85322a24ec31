#include "platform/os_facts.hpp"

#include <sys/utsname.h>

namespace quarn {

const OsFacts& os_facts() {
  static const OsFacts facts = [] {
    OsFacts f;
    f.os_name = "linux";
    f.classpath_separator = ':';
    f.path_separator = '/';
    f.java_executable = "java";
    f.natives_key = "linux";
    // The runtime index's key for 64-bit x86 Linux ("linux-i386" is 32-bit).
    f.runtime_platform = "linux";
    f.java_file = "java";
    f.executable_bits = true;
    utsname u{};
    if (uname(&u) == 0) {
      f.arch = u.machine;
      f.os_version = u.release;
    }
    f.arch_bits = sizeof(void*) == 8 ? "64" : "32";
    return f;
  }();
  return facts;
}

}  // namespace quarn
