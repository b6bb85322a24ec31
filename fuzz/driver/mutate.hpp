#pragma once
// The driver's own mutator: byte-level changes, dictionary words, constants
// the readers compared against, and splices of two corpus inputs.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quarn::fuzz {

using Bytes = std::vector<std::uint8_t>;

class Mutator {
 public:
  explicit Mutator(std::uint64_t seed) : rng_(seed) {}
  // Adds the words of an AFL/libFuzzer dictionary file (`name="value"` lines,
  // \xNN and \\ \" escapes); false when it cannot be read.
  bool load_dictionary(const std::string& path);
  std::size_t dictionary_size() const { return words_.size(); }
  // A changed copy of `input` no longer than `max_len`, using `other` for splices.
  Bytes mutate(const Bytes& input, const Bytes& other, std::size_t max_len);
  std::uint64_t next() { return rng_(); }
  std::size_t below(std::size_t n) { return n ? static_cast<std::size_t>(rng_() % n) : 0; }

 private:
  void change_once(Bytes& b, const Bytes& other, std::size_t max_len);
  void insert(Bytes& b, std::size_t at, const Bytes& what, std::size_t max_len);
  std::mt19937_64 rng_;
  std::vector<Bytes> words_;
};

}  // namespace quarn::fuzz
