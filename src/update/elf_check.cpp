/*
 * Reads just enough of an ELF file to tell whether it is an x86-64 program and which version it
 * carries. is_x86_64_program judges the header alone; check_x86_64_program turns its answer into
 * an error. program_version asks it first, then walks the section table and hands note sections to
 * version_in_notes until one yields a version. Unusable section data means "no version", while a
 * failed read is an error.
 */
#include "update/elf_check.hpp"

#include <cstdint>
#include <cstring>

#include "platform/fs.hpp"
#include "update/version_note.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

constexpr std::size_t kHeaderSize = 64;
// Far above what a program holds: 4096 sections, 64 KiB of notes in one
// section, 64 bytes of version text.
constexpr std::uint64_t kMostSections = 4096, kMostNoteBytes = 64 << 10, kMostVersion = 64;
constexpr std::uint32_t kNoteSection = 7;  // SHT_NOTE

// The caller must make sure that offset + sizeof(T) lies within `bytes`, as nothing is checked
// here. Going through unsigned char keeps bytes of 0x80 and above from being sign-extended. The
// bytes 3e 00 read as a uint16_t give 62.
template <class T>
T little_endian_at(std::string_view bytes, std::size_t offset) {
  T v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    v |= static_cast<T>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
  return v;
}

// Rounds up to a multiple of `align`, which must not be zero: with align 4, 5 becomes 8 and 8
// stays 8.
std::uint64_t padded(std::uint64_t n, std::uint64_t align) {
  return (n + align - 1) / align * align;
}

// The version note among the notes of one section.
std::optional<std::string> version_in_notes(std::string_view notes, std::uint64_t align) {
  // sizeof measures the whole array, so a terminating zero takes part in the comparison; name
  // sizes in ELF notes count it too.
  const std::string_view owner(kVersionNoteOwner, sizeof kVersionNoteOwner);
  std::uint64_t at = 0;
  // A note starts with three 32-bit words, 12 bytes. `at` never exceeds notes.size() here, so the
  // subtraction can't wrap. With align 4, a name of 6 bytes and a description of 5 put the
  // description at 20 and the next note at 28.
  while (notes.size() - at >= 12) {
    const auto name_size = little_endian_at<std::uint32_t>(notes, at);
    const auto desc_size = little_endian_at<std::uint32_t>(notes, at + 4);
    const auto type = little_endian_at<std::uint32_t>(notes, at + 8);
    const std::uint64_t name_at = at + 12, desc_at = name_at + padded(name_size, align);
    // The first test keeps the subtraction in the second from wrapping. Passing both also proves
    // the name in range, since it ends at or before desc_at.
    if (desc_at > notes.size() || desc_size > notes.size() - desc_at) return std::nullopt;
    if (type == kVersionNoteType && notes.substr(name_at, name_size) == owner) {
      if (desc_size > kMostVersion) return std::nullopt;
      std::string_view version = notes.substr(desc_at, desc_size);
      while (version.ends_with('\0')) version.remove_suffix(1);
      return lossy_utf8(version);
    }
    at = desc_at + padded(desc_size, align);
    // A last note without its padding can push `at` past the end; going on would wrap the
    // subtraction in the loop condition.
    if (at > notes.size()) return std::nullopt;
  }
  return std::nullopt;
}

Result<std::string> read_at(FileHandle& file, std::uint64_t offset, std::uint64_t size) {
  TRY(file.seek(offset));
  return read_up_to(file, size);
}

}  // namespace

bool is_x86_64_program(std::string_view head, std::uint64_t file_size) {
  if (head.size() < kHeaderSize || file_size < kHeaderSize) return false;
  if (head.substr(0, 4) !=
      "\x7f"
      "ELF")
    return false;
  // The byte order must be settled before the multi-byte fields below are read as little-endian.
  if (head[4] != 2 /* 64-bit */ || head[5] != 1 /* little-endian */ || head[6] != 1) return false;
  const auto type = little_endian_at<std::uint16_t>(head, 16);
  const auto machine = little_endian_at<std::uint16_t>(head, 18);
  const auto entry = little_endian_at<std::uint64_t>(head, 24);
  const auto program_headers = little_endian_at<std::uint64_t>(head, 32);
  const auto entry_size = little_endian_at<std::uint16_t>(head, 54);
  const auto entries = little_endian_at<std::uint16_t>(head, 56);
  // Type 3 covers shared libraries as well as position-independent programs, so the entry point
  // test below matters for it.
  constexpr std::uint16_t kExecutable = 2, kPositionIndependent = 3, kX86_64 = 62;
  if ((type != kExecutable && type != kPositionIndependent) || machine != kX86_64) return false;
  // Something to start at, and program headers that lie inside the file: a
  // cut download fails here.
  if (entry == 0 || entries == 0 || entry_size < 56) return false;
  const std::uint64_t table_end = program_headers + std::uint64_t{entries} * entry_size;
  return program_headers >= kHeaderSize && table_end <= file_size;
}

Status check_x86_64_program(const std::filesystem::path& file) {
  auto handle = TRY(open_regular(file));
  auto info = TRY(handle.info());
  auto head = TRY(read_up_to(handle, kHeaderSize));
  if (!is_x86_64_program(head, info.size))
    return fail(Error::msg("The update isn't a Linux x86-64 program."));
  return ok();
}

Result<std::optional<std::string>> program_version(const std::filesystem::path& file) {
  auto handle = TRY(open_regular(file));
  const std::uint64_t size = TRY(handle.info()).size;
  const auto head = TRY(read_up_to(handle, kHeaderSize));
  if (!is_x86_64_program(head, size)) return std::optional<std::string>();
  const auto table = little_endian_at<std::uint64_t>(head, 40);
  const auto entry_size = little_endian_at<std::uint16_t>(head, 58);
  const auto entries = little_endian_at<std::uint16_t>(head, 60);
  // `table > size` comes first so that size - table can't wrap. In a file of 10000 bytes with the
  // table at 9000, 20 headers of 64 bytes need 1280 where 1000 remain, so there is no version.
  if (entry_size < 64 || entries > kMostSections || table > size ||
      std::uint64_t{entries} * entry_size > size - table)
    return std::optional<std::string>();
  const auto sections = TRY(read_at(handle, table, std::uint64_t{entries} * entry_size));
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::string_view section = std::string_view(sections).substr(i * entry_size, 64);
    if (little_endian_at<std::uint32_t>(section, 4) != kNoteSection) continue;
    const auto offset = little_endian_at<std::uint64_t>(section, 24);
    const auto length = little_endian_at<std::uint64_t>(section, 32);
    const auto align = little_endian_at<std::uint64_t>(section, 48);
    // A section that is out of bounds or too long is passed over, and a later one may still hold
    // the version.
    if (offset > size || length > size - offset || length > kMostNoteBytes) continue;
    const auto notes = TRY(read_at(handle, offset, length));
    // Every alignment but 8 counts as 4, zero included, so padded never divides by zero.
    if (auto version = version_in_notes(notes, align == 8 ? 8 : 4)) return version;
  }
  return std::optional<std::string>();
}

}  // namespace quarn
