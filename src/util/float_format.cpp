// Float texts for every JSON the program writes: the shortest digits that read
// back as the same value (std::to_chars), laid out the way the files and the
// UI have always had them (whole values as "1.0", small and large ones as
// "1e-7" and "1e16").

#include <charconv>
#include <cmath>
#include <string>

#include "util/json.hpp"

namespace quarn::json {

namespace {

struct Layout {
  int max_point;  // plain decimals while the decimal point stays at or below this
  int min_point;  // ... and above this
};

constexpr Layout kLayout32{13, -6};
constexpr Layout kLayout64{16, -5};

template <class F>
std::string format(F value, Layout layout) {
  if (!std::isfinite(value)) return "null";
  std::string out;
  if (std::signbit(value)) out += '-';
  if (value == 0) return out + "0.0";

  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exp10 = 0;
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp10);

  // `point`: the decimal point's place counted from the first digit, so that
  // 10^(point-1) <= |value| < 10^point.
  const int length = static_cast<int>(digits.size());
  const int point = exp10 + 1;
  if (point >= length && point <= layout.max_point) {
    out += digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else if (point > 0 && point <= layout.max_point) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (point > layout.min_point && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(point - 1);
  }
  return out;
}

}  // namespace

std::string format_float(float f) {
  return format(f, kLayout32);
}
std::string format_double(double d) {
  return format(d, kLayout64);
}

}  // namespace quarn::json
