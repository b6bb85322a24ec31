#pragma once
// Finding the Java installations on this machine and reading what each one
// is, from its release file or by running it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_facts.hpp"
#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct Folders;

struct JavaInstall {
  std::string path;  // the executable as found (or as given to inspect_java)
  std::string version;
  std::uint32_t major = 0;
  std::string arch;
  std::string vendor;
  std::string source;  // "managed" or "system"
  std::optional<std::string> component;
  bool operator==(const JavaInstall&) const = default;
};

struct JavaInfo {
  std::string version;
  std::string vendor;
  std::string arch;
};

inline constexpr std::chrono::milliseconds kJavaProbeLimit{10'000};

// Where find_javas looks. The defaults come from the environment and the
// usual install folders; tests set their own.
struct JavaSearch {
  std::filesystem::path runtimes_dir;        // managed runtimes
  std::optional<std::string> java_home;      // JAVA_HOME
  std::optional<std::string> path_list;      // PATH
  std::vector<std::filesystem::path> roots;  // folders whose entries are Java homes
  std::chrono::milliseconds probe_limit = kJavaProbeLimit;
  OsFacts facts = os_facts();
};

// JAVA_HOME, PATH, and /usr/lib/jvm, /usr/lib64/jvm, /usr/java, /opt/java,
// /opt/jdk, /opt, ~/.sdkman/candidates/java, ~/.jdks, ~/.local/share/jdks.
JavaSearch default_java_search(const std::filesystem::path& game_data);

// Managed runtimes first, then JAVA_HOME, the roots and PATH; each Java once
// (by its executable's real path, the first way found wins); sorted by major
// version, newest first, managed before system within one major.
std::vector<JavaInstall> find_javas(const Folders& folders);
std::vector<JavaInstall> find_javas_in(const JavaSearch& search);

std::optional<JavaInstall> java_install_at(const std::filesystem::path& home,
                                           std::string_view source,
                                           std::optional<std::string> component,
                                           const JavaSearch& search);

std::optional<JavaInfo> read_release_file(const std::filesystem::path& home);
// Runs `exe -XshowSettings:properties -version`, stopped after `limit`.
std::optional<JavaInfo> probe_java(const std::filesystem::path& exe,
                                   std::chrono::milliseconds limit = kJavaProbeLimit);
std::optional<std::string> find_property(std::string_view text, std::string_view key);
std::uint32_t java_major(std::string_view version);

// The stable order of find_javas.
void sort_javas(std::vector<JavaInstall>& javas);

// inspect_java's work: the probe of exactly that path, or "That file doesn't
// look like a working Java executable.".
Result<JavaInstall> probe_java_install(const std::string& path,
                                       std::chrono::milliseconds limit = kJavaProbeLimit);
void write_node(json::Writer& w, const JavaInstall& v);
std::string ts_node(json::TsSink& ts, std::type_identity<JavaInstall>);

}  // namespace quarn
