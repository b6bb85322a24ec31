#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "minecraft/install/assets.hpp"
#include "minecraft/install/version_json.hpp"

namespace quarn {
namespace {

std::string asset_index_text(std::size_t objects) {
  std::string out = R"({"objects":{)";
  for (std::size_t i = 0; i < objects; ++i)
    fmt::format_to(std::back_inserter(out),
                   R"({}"minecraft/sounds/b{:05}/s{:02}.ogg":{{"hash":"{:040x}","size":{}}})",
                   i ? "," : "", i / 100, i % 100, i * 2654435761u, 1000 + i % 9000);
  return out + "}}";
}

std::string version_document_text(std::size_t libraries) {
  std::string out = R"({"id":"big","libraries":[)";
  for (std::size_t i = 0; i < libraries; ++i) {
    const std::string path = fmt::format("org/g{0}/a{0}/1.{1}/a{0}-1.{1}.jar", i, i % 50);
    fmt::format_to(std::back_inserter(out),
                   R"({}{{"name":"org.g{}:a{}:1.{}","downloads":{{"artifact":{{"path":"{}",)"
                   R"("sha1":"{:040x}","size":{},"url":"https://libraries.example/{}"}}}})",
                   i ? "," : "", i, i, i % 50, path, i * 2654435761u, 10000 + i, path);
    out += i % 4 ? "}" : R"(,"rules":[{"action":"allow","os":{"name":"osx"}}]})";
  }
  return out + "]}";
}

long vm_size_kib() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("VmSize:")) return std::strtol(line.c_str() + 7, nullptr, 10);
  return -1;
}

// Whether `read` succeeds in a child process whose address space may grow by
// no more than `times` the document's size.
bool reads_within(const std::string& text, std::size_t times,
                  const std::function<bool(std::string_view)>& read) {
  std::fflush(nullptr);  // the child must not print what the parent has buffered
  pid_t pid = fork();
  if (pid == 0) {
    const auto room = static_cast<rlim_t>(vm_size_kib()) * 1024 + times * text.size();
    rlimit limit{room, room};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    _exit(read(text) ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The tree of a whole document took ten times its text and more; read value by
// value, the record and all the reading takes fit in six.
TEST(LargeDocuments, ReadWithinSixTimesTheirSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory takes no address-space limit";
#endif
  const std::string index = asset_index_text(200'000);
  EXPECT_TRUE(reads_within(index, 6, [](std::string_view text) {
    auto read = read_asset_index(text);
    return read && read->objects.size() == 200'000;
  }));
  const std::string version = version_document_text(60'000);
  EXPECT_TRUE(reads_within(version, 6, [](std::string_view text) {
    auto read = read_version_json(text);
    return read && read->libraries.size() == 60'000 && read->libraries[4].rules;
  }));
}

}  // namespace
}  // namespace quarn
