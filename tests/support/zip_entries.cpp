/*
 * Builds zip archives through libzip and reads them back for checking. The writers hand entries to
 * libzip, which reads their bytes only when the archive is closed, so buffers must live until then
 * and the file is read after it. Reading back goes over the archive twice: once through libzip for
 * names, modes and content, then over the raw bytes for what the local headers say. The second
 * pass fills in the entries the first one collected, in the same order.
 */
#include "support/zip_entries.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/temp_dir.hpp"

namespace quarn::testing {

namespace {

// Little-endian number of n bytes, at most 4, taken from the highest byte down: 50 4B 03 04 gives
// 0x04034B50. The cast keeps bytes from 0x80 up from sign-extending.
std::uint32_t le(const std::string& b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int k = n - 1; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(b[at + k]);
  return v;
}

}  // namespace

std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  TempDir dir;
  auto file = dir / "a.zip";
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) throw std::runtime_error("zip_open failed");
  for (const auto& [name, data] : entries) {
    if (!name.empty() && name.back() == '/') {
      zip_dir_add(z, name.c_str(), ZIP_FL_ENC_UTF_8);
      continue;
    }
    // The last argument of zip_source_buffer hands this buffer to libzip, which releases it with
    // free, so it has to come from malloc. The extra byte keeps an empty entry from asking for
    // zero bytes.
    auto* copy = static_cast<char*>(std::malloc(data.size() + 1));
    std::memcpy(copy, data.data(), data.size());
    zip_source_t* src = zip_source_buffer(z, copy, data.size(), 1);
    zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  }
  if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
  return read_text(file);
}

void write_zip(const std::filesystem::path& file, const std::vector<ZipItem>& entries) {
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) throw std::runtime_error("zip_open failed");
  for (const auto& e : entries) {
    zip_int64_t index = -1;
    // A folder name with a mode takes the other branch, so its bytes are written too and a test
    // can state any mode for it.
    if (!e.name.empty() && e.name.back() == '/' && !e.unix_mode) {
      index = zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // Borrowed, not copied: the entries outlive zip_close below.
      zip_source_t* src = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
      index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
      // A source belongs to the archive only once it has been added; after a failed add it is
      // still ours to free.
      if (index < 0) zip_source_free(src);
    }
    if (index < 0) throw std::runtime_error("zip add failed: " + e.name);
    // The Unix mode sits in the upper 16 bits of the attributes: 0100644 is 0x81A4 and is stored
    // as 0x81A40000. read_archive shifts it back down.
    if (e.unix_mode && zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0,
                                                        ZIP_OPSYS_UNIX, *e.unix_mode << 16) != 0)
      throw std::runtime_error("zip mode failed: " + e.name);
  }
  if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
}

std::string add_to_zip(std::string zip,
                       const std::vector<std::pair<std::string, std::string>>& entries) {
  TempDir dir;
  auto file = dir / "a.zip";
  write_text(file, zip);
  int err = 0;
  // Opened without ZIP_CREATE or ZIP_TRUNCATE, so the entries already there are kept; one of the
  // same name is replaced through ZIP_FL_OVERWRITE.
  zip_t* z = zip_open(file.c_str(), 0, &err);
  if (!z) throw std::runtime_error("zip_open failed");
  for (const auto& [name, data] : entries) {
    // Borrowed, not copied: the entries outlive zip_close below.
    zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
    if (zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      zip_source_free(src);
      throw std::runtime_error("zip add failed: " + name);
    }
  }
  if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
  return read_text(file);
}

std::string make_zip_with_modes(const std::vector<ZipItem>& entries) {
  TempDir dir;
  auto file = dir / "a.zip";
  write_zip(file, entries);
  return read_text(file);
}

std::vector<ZipEntry> read_archive(const std::filesystem::path& file) {
  std::vector<ZipEntry> out;
  int err = 0;
  zip_t* za = zip_open(file.c_str(), ZIP_RDONLY, &err);
  EXPECT_NE(za, nullptr) << "cannot open " << file;
  if (!za) return out;
  // Starts at -1 so that a length that was never filled in fails the check too.
  int comment_len = -1;
  zip_get_archive_comment(za, &comment_len, 0);
  EXPECT_EQ(comment_len, 0);
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    ZipEntry e;
    zip_stat_t st;
    zip_stat_index(za, i, 0, &st);
    e.name = st.name;
    e.method = st.comp_method;
    zip_uint8_t os = 0;
    zip_uint32_t attr = 0;
    zip_file_get_external_attributes(za, i, 0, &os, &attr);
    EXPECT_EQ(os, ZIP_OPSYS_UNIX) << e.name;
    e.mode = attr >> 16;
    zip_file_t* f = zip_fopen_index(za, i, 0);
    char buf[4096];
    for (zip_int64_t n; (n = zip_fread(f, buf, sizeof buf)) > 0;) e.content.append(buf, n);
    zip_fclose(f);
    out.push_back(std::move(e));
  }
  zip_close(za);

  // libzip reports from the central directory, so the local headers are picked out of the raw
  // bytes here.
  const std::string bytes = read_text(file);
  std::size_t at = 0;
  // The walk needs the first header at byte 0, entries packed in directory order, and sizes stated
  // in the headers; the signature and name checks show when it has lost its place.
  for (ZipEntry& e : out) {
    EXPECT_EQ(le(bytes, at, 4), 0x04034b50u) << e.name;
    e.flags = le(bytes, at + 6, 2);
    e.dos_time = le(bytes, at + 10, 2);
    e.dos_date = le(bytes, at + 12, 2);
    std::uint64_t csize = le(bytes, at + 18, 4);
    std::size_t nlen = le(bytes, at + 26, 2), xlen = le(bytes, at + 28, 2);
    EXPECT_EQ(bytes.substr(at + 30, nlen), e.name);
    std::size_t x = at + 30 + nlen;
    // Each extra field is a 2-byte id, a 2-byte length and that many bytes of data.
    for (std::size_t p = x; p + 4 <= x + xlen;) {
      std::uint32_t id = le(bytes, p, 2), len = le(bytes, p + 2, 2);
      if (id == 0x0001) {
        e.zip64_local = true;
        // All ones means the real size is in the ZIP64 field: 8 bytes of uncompressed size at p +
        // 4, then the compressed size at p + 12, read as two halves.
        if (csize == 0xFFFFFFFF)
          csize = le(bytes, p + 12, 4) | (std::uint64_t(le(bytes, p + 16, 4)) << 32);
      }
      p += 4 + len;
    }
    // A header at 0 with a 5-byte name, no extra field and 10 bytes of data puts the next one at
    // 30 + 5 + 0 + 10 = 45.
    at = x + xlen + csize;
  }
  return out;
}

// Of entries with the same name the last one stays.
std::map<std::string, ZipEntry> by_name(const std::vector<ZipEntry>& list) {
  std::map<std::string, ZipEntry> m;
  for (const auto& e : list) m[e.name] = e;
  return m;
}

// Duplicates are kept, so an entry written twice shows; the order is by byte, "B" before "a".
std::vector<std::string> names(const std::vector<ZipEntry>& list) {
  std::vector<std::string> n;
  for (const auto& e : list) n.push_back(e.name);
  std::sort(n.begin(), n.end());
  return n;
}

}  // namespace quarn::testing
