#pragma once
// Reading zip archives (jars, installers, packs): the archive's directory is
// read once on open, then entries are found by exact name or by position and
// read decompressed, whole or in slices. Every read comes from the one file
// the platform layer opened (open_archive, platform/archive_files.hpp).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive_io.hpp"
#include "util/error.hpp"

namespace quarn {

class ZipReader {
 public:
  // Reads the archive from `bytes`, which it keeps: a Zip error when they are
  // not a readable archive, and when its entries share bytes (their data
  // ranges overlap).
  static Result<ZipReader> open(std::unique_ptr<ArchiveBytes> bytes);

  ~ZipReader();
  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;

  std::uint64_t count() const;
  // The entry's name as stored; none when the directory can't give it.
  std::optional<std::string> name(std::uint64_t index) const;
  // The index of the entry named exactly `name`, or none.
  std::optional<std::uint64_t> find(std::string_view name) const;

  // The entry's uncompressed size as the directory states it (the archive's
  // word only); none when there is no such entry or it states none.
  std::optional<std::uint64_t> stated_size(std::uint64_t index) const;

  // The entry's bytes, decompressed to its end; none when there is no such
  // entry, it can't be read to its end, it holds more than it states, or more
  // than `max_bytes`.
  std::optional<std::string> read(std::string_view name,
                                  std::uint64_t max_bytes = kMaxEntryBytes) const;
  std::optional<std::string> read_at(std::uint64_t index,
                                     std::uint64_t max_bytes = kMaxEntryBytes) const;

  // Streams the entry to `sink` in slices; Zip error when it can't be opened,
  // states more than `max_bytes`, or holds more than it states (nothing past
  // its stated size reaches the sink); Io when it can't be read to its end (a
  // failed checksum included), or the sink's own error.
  Status stream_at(std::uint64_t index,
                   const std::function<Status(std::string_view slice)>& sink) const;
  Status stream_at(std::uint64_t index, const std::function<Status(std::string_view slice)>& sink,
                   std::uint64_t max_bytes) const;

  // Entries held in memory whole are bounded: an installer's largest packed
  // file is tens of MiB.
  static constexpr std::uint64_t kMaxEntryBytes = std::uint64_t{512} << 20;

 private:
  struct Impl;
  explicit ZipReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Entries read for what a file says of itself (mod metadata, icons, pack
// metadata, a client jar's version.json) are small: one that holds more than
// this is unreadable, whatever its header states.
constexpr std::uint64_t kMetadataEntryBytes = std::uint64_t{16} << 20;

// The entry's bytes whole, or none when it is missing, can't be read or
// holds more than kMetadataEntryBytes.
std::optional<std::string> read_zip_entry(const ZipReader& zip, std::string_view name);

// Whether `bytes` open as an archive whose directory agrees with its
// entries (libzip's consistency check): a Zip error with libzip's reason
// when not.
Status check_zip_consistency(std::unique_ptr<ArchiveBytes> bytes);

}  // namespace quarn
