#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quarn {

std::string hex_encode(std::string_view bytes);
std::string sha1_hex(std::string_view bytes);
// 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);
// Equal length and equal letters regardless of ASCII case.
bool same_digest(std::string_view a, std::string_view b);
// 40 hexadecimal digits.
bool is_sha1_text(std::string_view s);

// A SHA-1 fed in pieces.
class Sha1 {
 public:
  Sha1();
  ~Sha1();
  Sha1(const Sha1&) = delete;
  Sha1& operator=(const Sha1&) = delete;
  void update(std::string_view bytes);
  // The digest of everything fed, in lower-case hex; ends the digest.
  std::string hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quarn
