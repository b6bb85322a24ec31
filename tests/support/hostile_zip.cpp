/*
 * Builds zip archives in memory from two independent lists, the entry data and the directory
 * records, so several records can share one piece of data or give it different names.
 * stored_data() and deflated_zeros() prepare the data with its checksum and stated size; raw_zip()
 * then writes local headers with data, the directory and the end record, in that order. Offsets
 * noted in the first pass are what the directory points back to.
 */
#include "support/hostile_zip.hpp"

#include <zlib.h>

#include <stdexcept>

#include "support/byte_fields.hpp"

namespace quarn::testing {

namespace {

// Raw deflate of `in` with `flush`, on a stream kept between calls.
std::string deflate_step(z_stream& z, const std::string& in, int flush) {
  // The extra 1024 bytes leave room for flush markers and for the closing block when the input is
  // empty.
  std::string out(in.size() + 1024, '\0');
  // zlib declares its input pointer non-const, though deflate doesn't write through it.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, flush) == Z_STREAM_ERROR || z.avail_in != 0)
    throw std::runtime_error("deflate failed");
  // Erased, not resized: deflate leaves at most what it was given, and a
  // resize makes GCC warn of a growth that cannot happen.
  out.erase(out.size() - z.avail_out);
  return out;
}

}  // namespace

RawEntryData stored_data(const std::string& bytes) {
  return {0, bytes,
          static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                           static_cast<uInt>(bytes.size()))),
          bytes.size()};
}

// For 2.5 MiB it appends the compressed MiB block twice, then deflates the remaining 524288 zeros
// as the end of the stream. Below 1 MiB the block isn't used at all, and the final step still
// stands alone because the full flush cut its ties to earlier input.
RawEntryData deflated_zeros(std::uint64_t zeros) {
  constexpr std::uint64_t kBlock = std::uint64_t{1} << 20;
  z_stream z{};
  // Negative window bits give raw deflate without the zlib header and trailer, which is the form
  // zip method 8 holds.
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  // A full flush leaves nothing of a block for the next to refer to, so the
  // same compressed block stands for every MiB of zeros.
  const std::string block(kBlock, '\0');
  // A full flush also ends on a byte boundary, so copies can be joined by plain appending.
  const std::string one = deflate_step(z, block, Z_FULL_FLUSH);
  const std::uint32_t block_crc =
      static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(block.data()), kBlock));
  RawEntryData d;
  d.method = 8;
  d.size = zeros;
  uLong crc = 0;
  for (std::uint64_t done = 0; done + kBlock <= zeros; done += kBlock) {
    d.stored += one;
    // Joins two checksums from the second one's length alone, so no run of zeros is read again.
    // Starting from 0 is right, as that is the CRC of no data.
    crc = crc32_combine(crc, block_crc, kBlock);
  }
  const std::string rest(zeros % kBlock, '\0');
  // Needed even when nothing remains: Z_FINISH writes the block marked as last, without which the
  // stream has no end.
  d.stored += deflate_step(z, rest, Z_FINISH);
  crc = crc32_combine(
      crc, crc32(0, reinterpret_cast<const Bytef*>(rest.data()), static_cast<uInt>(rest.size())),
      static_cast<z_off_t>(rest.size()));
  deflateEnd(&z);
  d.crc = static_cast<std::uint32_t>(crc);
  return d;
}

// Both at() calls in the directory pass throw if a record's index is outside data. Offsets,
// compressed sizes and the directory position are written in 32 bits, so the archive itself must
// stay below 4 GiB, however large the stated sizes are.
std::string raw_zip(const std::vector<RawEntryData>& data, const std::vector<RawRecord>& records) {
  auto first_name = [&](std::size_t i) -> std::string {
    for (const RawRecord& r : records)
      if (r.data == i) return r.name;
    return "unnamed";
  };
  // A size past 32 bits goes in a zip64 extra field, both sizes there.
  auto wide = [](const RawEntryData& d) { return d.size >= 0xFFFFFFFF; };
  auto sizes = [&](std::string& out, const RawEntryData& d) {
    put_le32(out, d.crc);
    put_le32(out, wide(d) ? 0xFFFFFFFF : static_cast<std::uint32_t>(d.stored.size()));
    put_le32(out, wide(d) ? 0xFFFFFFFF : static_cast<std::uint32_t>(d.size));
  };
  auto zip64_extra = [&](const RawEntryData& d) {
    std::string extra;
    if (!wide(d)) return extra;
    // Field id 1, then 16 bytes: the uncompressed size comes first, then the compressed one. A
    // size of 5 GiB, 0x140000000, is written as 0x40000000 and then 1.
    put_le16(extra, 1);
    put_le16(extra, 16);
    put_le32(extra, static_cast<std::uint32_t>(d.size));
    put_le32(extra, static_cast<std::uint32_t>(d.size >> 32));
    put_le32(extra, static_cast<std::uint32_t>(d.stored.size()));
    put_le32(extra, 0);
    return extra;
  };
  std::string out;
  std::vector<std::uint32_t> offsets;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const RawEntryData& d = data[i];
    const std::string name = first_name(i);
    // Noted before the signature is written, so it points at the start of the local header.
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    put_le32(out, 0x04034b50);
    put_le16(out, 20);
    put_le16(out, 0);
    put_le16(out, d.method);
    put_le16(out, 0);
    put_le16(out, 0x21);  // 1980-01-01
    sizes(out, d);
    const std::string extra = zip64_extra(d);
    put_le16(out, static_cast<std::uint32_t>(name.size()));
    put_le16(out, static_cast<std::uint32_t>(extra.size()));
    out += name;
    out += extra;
    out += d.stored;
  }
  const std::uint32_t directory = static_cast<std::uint32_t>(out.size());
  for (const RawRecord& r : records) {
    const RawEntryData& d = data.at(r.data);
    put_le32(out, 0x02014b50);
    put_le16(out, 20);
    put_le16(out, 20);
    put_le16(out, 0);
    put_le16(out, d.method);
    put_le16(out, 0);
    put_le16(out, 0x21);
    sizes(out, d);
    const std::string extra = zip64_extra(d);
    put_le16(out, static_cast<std::uint32_t>(r.name.size()));
    put_le16(out, static_cast<std::uint32_t>(extra.size()));
    // Comment length, disk number and both attribute fields, all zero; the header offset must
    // follow directly after them.
    put_le16(out, 0);
    put_le16(out, 0);
    put_le16(out, 0);
    put_le32(out, 0);
    put_le32(out, offsets.at(r.data));
    out += r.name;
    out += extra;
  }
  // Measured before the end record is added, so it covers the directory alone.
  const std::uint32_t directory_size = static_cast<std::uint32_t>(out.size()) - directory;
  put_le32(out, 0x06054b50);
  put_le16(out, 0);
  put_le16(out, 0);
  put_le16(out, static_cast<std::uint32_t>(records.size()));
  put_le16(out, static_cast<std::uint32_t>(records.size()));
  put_le32(out, directory_size);
  put_le32(out, directory);
  put_le16(out, 0);
  return out;
}

}  // namespace quarn::testing
