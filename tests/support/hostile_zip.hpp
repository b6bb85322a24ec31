#pragma once
// Archives whose directory says other than their data: written byte by byte,
// since no zip writer makes them. Built cheaply: a stream of many zeros is
// one small deflated block repeated, and its checksum is combined, not
// computed over the bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quarn::testing {

// An entry's data as it lies in the archive.
struct RawEntryData {
  std::uint16_t method = 0;  // 0 stored, 8 deflated
  std::string stored;        // the bytes after the local header
  std::uint32_t crc = 0;     // of what the data inflates to
  std::uint64_t size = 0;    // what the headers state it inflates to
};

// Stored bytes, stated as they are.
RawEntryData stored_data(const std::string& bytes);
// `zeros` zero bytes deflated (about a thousandth of their size), with
// their true checksum; `size` is set to `zeros`.
RawEntryData deflated_zeros(std::uint64_t zeros);

// One directory record: the name it gives and the local header it points
// at (an index into `data`; several records may point at one).
struct RawRecord {
  std::string name;
  std::size_t data = 0;
};

// The archive: each of `data` after a local header (named by the first
// record that points at it, else "unnamed"), then the directory of
// `records`.
std::string raw_zip(const std::vector<RawEntryData>& data, const std::vector<RawRecord>& records);

}  // namespace quarn::testing
