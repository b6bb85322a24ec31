/*
 * Parses a time stamp from left to right, with digits() and take() sharing one position that they
 * move only on success, so alternatives can be tried in turn. The fields are then checked, turned
 * into days and seconds since the epoch, and shifted by the offset to UTC.
 */
#include "util/rfc3339.hpp"

#include <chrono>

namespace quarn {

namespace {

// Reads exactly `n` ASCII digits at `pos`, moving past them.
std::optional<int> digits(std::string_view s, std::size_t& pos, std::size_t n) {
  // pos never exceeds s.size(), so the subtraction cannot wrap.
  if (s.size() - pos < n) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = s[pos + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  pos += n;
  return value;
}

bool take(std::string_view s, std::size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::optional<std::int64_t> rfc3339_to_unix_ms(std::string_view s) {
  std::size_t pos = 0;
  const auto y = digits(s, pos, 4);
  if (!y || !take(s, pos, '-')) return std::nullopt;
  const auto mon = digits(s, pos, 2);
  if (!mon || !take(s, pos, '-')) return std::nullopt;
  const auto d = digits(s, pos, 2);
  if (!d) return std::nullopt;
  if (!take(s, pos, 'T') && !take(s, pos, 't') && !take(s, pos, ' ')) return std::nullopt;
  const auto h = digits(s, pos, 2);
  if (!h || !take(s, pos, ':')) return std::nullopt;
  const auto min = digits(s, pos, 2);
  if (!min || !take(s, pos, ':')) return std::nullopt;
  const auto sec = digits(s, pos, 2);
  if (!sec) return std::nullopt;
  // Second 60 is accepted in any minute; the sum below carries it into the next one.
  if (*h > 23 || *min > 59 || *sec > 60) return std::nullopt;

  int millis = 0;
  if (take(s, pos, '.')) {
    const std::size_t first = pos;
    // Digits after the third are passed over but not used: ".1239" gives 123. Shorter fractions
    // are padded below, so ".5" becomes 500.
    for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos)
      if (pos - first < 3) millis = millis * 10 + (s[pos] - '0');
    const std::size_t count = pos - first;
    if (count == 0) return std::nullopt;
    for (std::size_t i = count; i < 3; ++i) millis *= 10;
  }

  int offset_minutes = 0;
  if (!take(s, pos, 'Z') && !take(s, pos, 'z')) {
    if (pos >= s.size() || (s[pos] != '+' && s[pos] != '-')) return std::nullopt;
    const int sign = s[pos++] == '-' ? -1 : 1;
    const auto off_hour = digits(s, pos, 2);
    if (!off_hour || !take(s, pos, ':')) return std::nullopt;
    const auto off_minute = digits(s, pos, 2);
    if (!off_minute || *off_hour > 23 || *off_minute > 59) return std::nullopt;
    // The sign applies to the whole sum, so "-00:30" gives -30.
    offset_minutes = sign * (*off_hour * 60 + *off_minute);
  }
  if (pos != s.size()) return std::nullopt;

  using namespace std::chrono;
  const year_month_day date{year(*y), month(*mon), day(*d)};
  if (!date.ok()) return std::nullopt;
  const std::int64_t days = sys_days(date).time_since_epoch().count();
  // The offset is subtracted to reach UTC: 14:30:00+02:00 is 52200 - 7200 = 45000 seconds, or
  // 12:30:00.
  const std::int64_t seconds =
      days * 86400 + *h * 3600 + *min * 60 + *sec - std::int64_t{offset_minutes} * 60;
  // Also holds before 1970: half a second before the epoch is -1 * 1000 + 500 = -500.
  return seconds * 1000 + millis;
}

}  // namespace quarn
