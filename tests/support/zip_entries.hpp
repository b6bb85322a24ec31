#pragma once
// Zip archives for the tests: made from entries a test gives, and the ones
// the program wrote read back entry by entry (what libzip reports of each
// entry and what its local header says, for tests that pin down how entries
// are written: method, time, mode, ZIP64 form, UTF-8 flag).

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarn::testing {

// A zip archive with these entries (a name ending in "/" is a folder entry).
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries);

// The archive `zip` with these entries added, or put in place of entries
// of the same name (the client jar with a language file of the test's).
std::string add_to_zip(std::string zip,
                       const std::vector<std::pair<std::string, std::string>>& entries);

// An entry with the Unix mode its archive states, as a tool on Unix records
// it: 0100644 a plain file, 0120777 a link whose bytes are its target. No
// mode: none recorded.
struct ZipItem {
  std::string name;
  std::string bytes;
  std::optional<std::uint32_t> unix_mode;
};
// The archive written straight to `file` (large entries are not copied).
void write_zip(const std::filesystem::path& file, const std::vector<ZipItem>& entries);
std::string make_zip_with_modes(const std::vector<ZipItem>& entries);

// One entry of an archive read back.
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
