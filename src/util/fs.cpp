/*
 * Replaces files whole, reads them whole into memory, and turns arbitrary bytes into valid UTF-8.
 * write_json_file serialises first and passes the text to write_atomic, which fills a temporary
 * file through write_fd before renaming it. Failed system calls come back as Io errors built from
 * errno.
 */
#include "util/fs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/random.hpp"

namespace quarn {

Status write_fd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(Error::from_errno(errno));
    }
    // One write may take only part of the data: if 4 of 10 bytes are accepted, 6 remain for the
    // next pass.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return ok();
}

Status write_atomic(const std::filesystem::path& target, std::string_view bytes) {
  std::error_code ec;
  if (target.has_parent_path()) {
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return fail(Error(ec));
  }
  // Used only in the temporary name; the rename takes the target's own bytes.
  const std::string name = lossy_utf8(target.filename().native());

  // A fresh name each try: two writers of one target never share a file.
  std::filesystem::path tmp;
  int fd = -1;
  for (int tries = 0; fd < 0; ++tries) {
    tmp = target.parent_path() / ("." + name + "." + uuid_v4_simple().substr(0, 8) + ".tmp");
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // O_EXCL turns a name already taken into EEXIST, the one failure worth another name. The
    // eighteenth clash in a row (tries is 17) is returned.
    if (fd < 0 && (errno != EEXIST || tries > 16)) return fail(Error::from_errno(errno));
  }

  Status written = write_fd(fd, bytes);
  // The flush must come before the rename, or a crash could leave the target's name on data that
  // never reached the disk.
  if (written && ::fsync(fd) != 0) written = fail(Error::from_errno(errno));
  // Closes even after a failed write, but keeps the earlier error when there is one.
  if (::close(fd) != 0 && written) written = fail(Error::from_errno(errno));
  if (!written) {
    ::unlink(tmp.c_str());
    return written;
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    // unlink may overwrite errno, so the rename's error is saved first.
    int err = errno;
    ::unlink(tmp.c_str());
    return fail(Error::from_errno(err));
  }
  return ok();
}

Status write_json_file(const std::filesystem::path& target, const json::Value& value) {
  std::string text;
  try {
    // Serialising ends before the target is touched, so an exception here leaves the old file
    // alone.
    text = json::dump_sorted_pretty(value);
  } catch (const std::exception& e) {
    return fail(Error::json(e.what()));
  }
  return write_atomic(target, text);
}

Result<std::string> read_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(Error::from_errno(errno));
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return fail(Error::from_errno(err));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

std::string lossy_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  static constexpr char replacement[] = "\xEF\xBF\xBD";
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // Length and the allowed range of the second byte (which rules out
    // overlong forms and surrogates); a maximal invalid prefix is one U+FFFD.
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c == 0xE0) len = 3, lo = 0xA0;
    else if (c >= 0xE1 && c <= 0xEC) len = 3;
    else if (c == 0xED) len = 3, hi = 0x9F;
    else if (c >= 0xEE && c <= 0xEF) len = 3;
    else if (c == 0xF0) len = 4, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) len = 4;
    else if (c == 0xF4) len = 4, hi = 0x8F;
    // Bytes 80 to C1 and F5 to FF cannot begin a sequence, so each is replaced by itself.
    if (len == 0) {
      out += replacement;
      ++i;
      continue;
    }
    std::size_t j = 1;
    for (; j < len && i + j < n; ++j) {
      unsigned char b = p[i + j];
      unsigned char l = j == 1 ? lo : 0x80, h = j == 1 ? hi : 0xBF;
      if (b < l || b > h) break;
    }
    if (j == len) out.append(s.substr(i, len));
    else out += replacement;
    // Skips only the bytes accepted so far. E2 82 41 stops with j at 2, yields one replacement,
    // and resumes at 41, which is kept as "A".
    i += j;
  }
  return out;
}

}  // namespace quarn
