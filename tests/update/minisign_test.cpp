/*
 * Checks signature files made with test keys against a file on disk, in a fixed order: begin with
 * the key and the signature, update with each piece, finish with the path. The fixture signs a
 * generated file and parses the matching public key. The refusal test then alters the file, the
 * signing key or part of the signature file and expects the same error text.
 */
#include "update/minisign.hpp"

#include <gtest/gtest.h>

#include "support/minisign_fixture.hpp"
#include "support/temp_dir.hpp"
#include "util/base64.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// Checks `file` against `signature` as an install does: piece by piece.
Status verify(const MinisignKey& key, const std::string& signature, const fs::path& file) {
  auto verifier = TRY(MinisignVerifier::begin(key, signature));
  const std::string bytes = testing::read_text(file);
  // The last piece may be shorter, as substr stops at the end: the fixture's 118890 bytes make 118
  // pieces of 1000 and one of 890.
  for (std::size_t at = 0; at < bytes.size(); at += 1000)
    verifier.update(std::string_view(bytes).substr(at, 1000));
  return verifier.finish(file);
}

// Replaces line `index` (from 0) of a signature file.
std::string with_line(const std::string& signature, std::size_t index, const std::string& line) {
  // Only text that ends in a newline counts as a line, so an unfinished last line would be
  // dropped. at() throws when index is past the end.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = signature.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(signature.substr(start, end - start));
  lines.at(index) = line;
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

class Minisign : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::MinisignFixture signer{dir / "ours"};
  fs::path file = dir / "quarn";
  MinisignKey key;

  void SetUp() override {
    std::string bytes;
    for (int i = 0; i < 5000; ++i) bytes += "quarn update bytes " + std::to_string(i) + "\n";
    testing::write_text(file, bytes);
    auto parsed = parse_minisign_key(signer.public_key_text());
    ASSERT_TRUE(parsed) << parsed.error().display();
    key = *parsed;
  }
};

TEST_F(Minisign, TheBuildsKeyFormIsTheKeyFileInBase64) {
  const std::string b64 = signer.public_key_base64();
  // 152 characters are 38 groups of four, which hold at most 114 bytes of key file.
  EXPECT_EQ(b64.size(), 152u);
  auto from_b64 = parse_minisign_key_base64(b64);
  ASSERT_TRUE(from_b64);
  EXPECT_EQ(from_b64->key_id, key.key_id);
  EXPECT_EQ(from_b64->public_key, key.public_key);
  for (const char* bad : {"", "not base64!", "dW50cnVzdGVkIGNvbW1lbnQ6IHg="})
    EXPECT_FALSE(parse_minisign_key_base64(bad)) << bad;
}

TEST_F(Minisign, AcceptsPrehashedAndLegacySignaturesOfTheFile) {
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "Ed" : "ED");
    const std::string signature = signer.sign(file, legacy);
    // The record is the second line, between the first two newlines. Its first two bytes name the
    // algorithm, and checking them shows that the signer really made both forms.
    const std::size_t begin = signature.find('\n') + 1;
    auto record = base64_decode(signature.substr(begin, signature.find('\n', begin) - begin));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->substr(0, 2), legacy ? "Ed" : "ED");
    auto checked = verify(key, signature, file);
    EXPECT_TRUE(checked) << checked.error().display();
  }
}

TEST_F(Minisign, RefusesWhatTheKeyDidNotSign) {
  const std::string signature = signer.sign(file);
  const std::string legacy = signer.sign(file, true);
  testing::MinisignFixture other(dir / "theirs");
  const std::string theirs = other.sign(file);

  const fs::path tampered = dir / "tampered";
  std::string bytes = testing::read_text(file);
  bytes[bytes.size() / 2] ^= 1;
  testing::write_text(tampered, bytes);

  // The trusted comment is covered by the global signature; so is the
  // signature itself.
  const std::string new_comment = with_line(signature, 2, "trusted comment: not what was signed");
  std::string global = signature;
  {
    // Without the final newline, rfind finds the one before the last line.
    auto line = signature.substr(0, signature.size() - 1);
    auto last = line.rfind('\n') + 1;
    auto sig = *base64_decode(line.substr(last));
    // The bit is flipped in the decoded bytes, which are then encoded again, so the line stays
    // well-formed base64 and only the signature is wrong.
    sig[0] ^= 1;
    global = with_line(signature, 3, base64_encode(sig));
  }
  struct Case {
    const char* name;
    std::string signature;
    fs::path file;
  };
  const Case cases[] = {
      {"a tampered file", signature, tampered},
      {"a tampered file, legacy", legacy, tampered},
      {"another key's signature", theirs, file},
      {"a changed trusted comment", new_comment, file},
      {"a changed global signature", global, file},
      {"no signature file", "not a signature\n", file},
      {"a cut signature file", signature.substr(0, signature.size() / 2), file},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto checked = verify(key, c.signature, c.file);
    // Malformed and mismatched signatures end in the same text, so these checks don't tell the two
    // apart.
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().display(),
              "The update's signature doesn't match Quarn's signing key.");
  }
}

}  // namespace
}  // namespace quarn
