#pragma once
// A minisign key pair made at test time with Debian's minisign, and
// signatures of files with it, in the forms the update feed carries.

#include <filesystem>
#include <string>

namespace quarn::testing {

class MinisignFixture {
 public:
  // Makes the key pair in `dir` (key.pub, key.key, no password); throws when
  // minisign fails.
  explicit MinisignFixture(const std::filesystem::path& dir);

  const std::filesystem::path& public_key_file() const { return public_key_; }
  // The public key file's text, and that text in base64 (the build's form).
  std::string public_key_text() const;
  std::string public_key_base64() const;

  // The signature file's text for `file`: prehashed ("ED", minisign's
  // default) or, when `legacy`, over the file itself ("Ed").
  std::string sign(const std::filesystem::path& file, bool legacy = false,
                   const std::string& trusted_comment = "quarn test update") const;
  // That text in base64, as the feed's `signature`.
  std::string feed_signature(const std::filesystem::path& file, bool legacy = false) const;

 private:
  std::filesystem::path dir_;
  std::filesystem::path public_key_;
  std::filesystem::path secret_key_;
};

// The small test program an update brings (tests/support/update_probe): it
// writes the arguments it was started with to "{its own path}.args", one per
// line, and ends.
std::filesystem::path update_probe_program();

}  // namespace quarn::testing
