#pragma once
// Archives the program wrote, read back entry by entry: what libzip reports
// of each entry and what its local header says, for tests that pin down how
// entries are written (method, time, mode, ZIP64 form, UTF-8 flag).

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quarn::testing {

struct ZipEntry {
  std::string name;
  std::uint16_t method = 0;
  std::uint32_t mode = 0;  // the Unix mode of a Unix entry (gtest fails any other)
  std::string content;
  // From the entry's local header.
  std::uint16_t dos_time = 0xFFFF, dos_date = 0xFFFF;
  std::uint16_t flags = 0;  // the general purpose bits
  bool zip64_local = false;

  bool utf8_flag() const { return (flags & 0x0800) != 0; }
};

// Every entry in archive order; fails the test when the archive does not
// open, carries a comment, or an entry is not made on Unix.
std::vector<ZipEntry> read_archive(const std::filesystem::path& file);
std::map<std::string, ZipEntry> by_name(const std::vector<ZipEntry>& list);
// The entries' names, sorted.
std::vector<std::string> names(const std::vector<ZipEntry>& list);

}  // namespace quarn::testing
