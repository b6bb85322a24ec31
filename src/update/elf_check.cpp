#include "update/elf_check.hpp"

#include <cstdint>
#include <cstring>

#include "platform/fs.hpp"

namespace quarn {

namespace {

constexpr std::size_t kHeaderSize = 64;

template <class T>
T little_endian_at(std::string_view bytes, std::size_t offset) {
  T v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    v |= static_cast<T>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
  return v;
}

}  // namespace

bool is_x86_64_program(std::string_view head, std::uint64_t file_size) {
  if (head.size() < kHeaderSize || file_size < kHeaderSize) return false;
  if (head.substr(0, 4) !=
      "\x7f"
      "ELF")
    return false;
  if (head[4] != 2 /* 64-bit */ || head[5] != 1 /* little-endian */ || head[6] != 1) return false;
  const auto type = little_endian_at<std::uint16_t>(head, 16);
  const auto machine = little_endian_at<std::uint16_t>(head, 18);
  const auto entry = little_endian_at<std::uint64_t>(head, 24);
  const auto program_headers = little_endian_at<std::uint64_t>(head, 32);
  const auto entry_size = little_endian_at<std::uint16_t>(head, 54);
  const auto entries = little_endian_at<std::uint16_t>(head, 56);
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

}  // namespace quarn
