/*
 * Makes new fuzz inputs by changing old ones. load_dictionary fills words_, and mutate copies an
 * input and runs change_once over it several times or once, each run picking one kind of change at
 * random. Changes that add bytes go through insert, which keeps growth within max_len. The random
 * choices share the one rng_, so adding, dropping or reordering a draw changes the later results
 * for a given seed.
 */
#include "mutate.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "coverage.hpp"

namespace quarn::fuzz {
namespace {

// -1 marks a character that is no hex digit, so the result has to be tested before any arithmetic
// with it.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The quoted part of a dictionary line, unescaped; empty when there is none.
Bytes dictionary_word(const std::string& line) {
  Bytes out;
  auto open = line.find('"');
  auto close = line.rfind('"');
  // A lone quote is found by both searches, so close equals open and the line counts as having no
  // word.
  if (open == std::string::npos || close <= open) return out;
  for (std::size_t i = open + 1; i < close; ++i) {
    char c = line[i];
    if (c == '\\' && i + 1 < close) {
      char e = line[++i];
      // Both digits must lie before the closing quote: \x41 gives one byte, 4 * 16 + 1 = 65, while
      // \x4 at the end of a word gives the letter x and then 4.
      if (e == 'x' && i + 2 < close && hex_digit(line[i + 1]) >= 0 && hex_digit(line[i + 2]) >= 0) {
        out.push_back(
            static_cast<std::uint8_t>(hex_digit(line[i + 1]) * 16 + hex_digit(line[i + 2])));
        i += 2;
      } else {
        out.push_back(static_cast<std::uint8_t>(e));
      }
    } else {
      out.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return out;
}

// Kept as text because several fit no common integer type: 18446744073709551616 is 2^64, and
// 9223372036854775808 is one past the largest signed 64-bit value. Others, such as 00 and 1E, are
// not valid JSON numbers.
const char* const kNumbers[] = {"0",
                                "-1",
                                "1e308",
                                "-0",
                                "18446744073709551616",
                                "4294967296",
                                "2147483648",
                                "9223372036854775808",
                                "1.5",
                                "1e-400",
                                "65535",
                                "-9223372036854775809",
                                "256",
                                "00",
                                "1E",
                                "0x10"};
const std::uint8_t kBytes[] = {0,   0xff, 0x7f, 0x80, '"', '\\', '{', '}', '[',  ']', ':',
                               ',', '\n', '\r', ' ',  '=', '#',  '.', '/', '\t', 'u', 0xc3};

}  // namespace

bool Mutator::load_dictionary(const std::string& path) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    Bytes w = dictionary_word(line);
    if (!w.empty()) words_.push_back(std::move(w));
  }
  return true;
}

Bytes Mutator::mutate(const Bytes& input, const Bytes& other, std::size_t max_len) {
  Bytes b = input;
  // below(4) gives 0 to 3, so an input gets 1, 2, 4 or 8 changes.
  std::size_t rounds = std::size_t{1} << below(4);
  for (std::size_t i = 0; i < rounds; ++i) change_once(b, other, max_len);
  // insert only refuses growth, so an input that arrived longer than max_len may still need
  // cutting here.
  if (b.size() > max_len) b.resize(max_len);
  return b;
}

void Mutator::insert(Bytes& b, std::size_t at, const Bytes& what, std::size_t max_len) {
  // All or nothing: bytes that would not fit are dropped whole, never shortened.
  if (b.size() + what.size() > max_len) return;
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(std::min(at, b.size())), what.begin(),
           what.end());
}

void Mutator::change_once(Bytes& b, const Bytes& other, std::size_t max_len) {
  // The + 1 lets the position equal the size, which appends, and makes 0 the only choice for empty
  // input.
  std::size_t at = below(b.size() + 1);
  // The bound must match the number of cases, 0 to 12; a new case is not reached until it is
  // raised.
  switch (below(13)) {
    case 0:
      if (!b.empty()) b[below(b.size())] ^= static_cast<std::uint8_t>(1u << below(8));
      break;
    case 1:
      if (!b.empty()) b[below(b.size())] = static_cast<std::uint8_t>(next());
      break;
    case 2:
      if (!b.empty())
        b[below(b.size())] = kBytes[below(sizeof kBytes)];
      else
        insert(b, 0, Bytes{kBytes[below(sizeof kBytes)]}, max_len);
      break;
    case 3: {  // erase a run
      if (b.empty()) break;
      std::size_t from = below(b.size());
      // The run stays inside the input: with 10 bytes and from at 8, below(2) makes n 1 or 2.
      std::size_t n = 1 + below(std::min<std::size_t>(b.size() - from, 16));
      b.erase(b.begin() + static_cast<std::ptrdiff_t>(from),
              b.begin() + static_cast<std::ptrdiff_t>(from + n));
      break;
    }
    case 4: {  // insert a run of one byte
      Bytes run(1 + below(8), b.empty() ? kBytes[below(sizeof kBytes)] : b[below(b.size())]);
      insert(b, at, run, max_len);
      break;
    }
    case 5: {  // copy a part of the input elsewhere
      if (b.empty()) break;
      std::size_t from = below(b.size());
      std::size_t n = 1 + below(std::min<std::size_t>(b.size() - from, 64));
      // Copied out first, because a vector cannot insert a range of its own elements into itself.
      Bytes part(b.begin() + static_cast<std::ptrdiff_t>(from),
                 b.begin() + static_cast<std::ptrdiff_t>(from + n));
      insert(b, at, part, max_len);
      break;
    }
    case 6:
    case 7: {  // a dictionary word, inserted or written over
      if (words_.empty()) break;
      const Bytes& w = words_[below(words_.size())];
      // Overwriting keeps the length, so it is done only where the whole word fits before the end.
      if (below(2) || at + w.size() > b.size()) {
        insert(b, at, w, max_len);
      } else {
        std::copy(w.begin(), w.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
      }
      break;
    }
    case 8: {  // a constant a reader compared against
      Constant c[64];
      std::size_t n = recent_constants(c, 64);
      if (!n) break;
      const Constant& k = c[below(n)];
      Bytes w(k.size);
      std::memcpy(w.data(), &k.value, k.size);
      // memcpy gives the machine's own byte order; reversing covers formats that store the other
      // one.
      if (below(2)) std::reverse(w.begin(), w.end());
      if (at + w.size() <= b.size() && below(2)) {
        std::copy(w.begin(), w.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
      } else {
        insert(b, at, w, max_len);
      }
      break;
    }
    case 9: {  // a number in place of a run of digits
      // Moves on to the next digit. With {"n":123} and a start of 3, the run is 5 to 8 and 256
      // gives {"n":256}; a start inside the run replaces only its later digits. With no digit
      // ahead, nothing is erased and the number goes at the end.
      std::size_t start = below(b.size() + 1);
      while (start < b.size() && !(b[start] >= '0' && b[start] <= '9')) ++start;
      std::size_t end = start;
      while (end < b.size() && b[end] >= '0' && b[end] <= '9') ++end;
      const char* num = kNumbers[below(std::size(kNumbers))];
      Bytes w(num, num + std::strlen(num));
      b.erase(b.begin() + static_cast<std::ptrdiff_t>(start),
              b.begin() + static_cast<std::ptrdiff_t>(end));
      insert(b, start, w, max_len);
      break;
    }
    case 10: {  // splice with another input
      if (other.empty()) break;
      std::size_t keep = below(b.size() + 1);
      std::size_t from = below(other.size());
      b.resize(keep);
      Bytes tail(other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
      // When the tail does not fit, the input simply stays cut at keep.
      insert(b, keep, tail, max_len);
      break;
    }
    case 11:  // cut the end
      if (!b.empty()) b.resize(below(b.size()));
      break;
    case 12: {  // add or subtract a little from a byte (lengths, counts)
      if (b.empty()) break;
      std::size_t i = below(b.size());
      // Shifts by 1 to 4 either way and wraps at the byte's ends: 0 less 1 becomes 255.
      b[i] = static_cast<std::uint8_t>(b[i] + (below(2) ? 1 : -1) * static_cast<int>(1 + below(4)));
      break;
    }
  }
}

}  // namespace quarn::fuzz
