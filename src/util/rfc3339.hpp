#pragma once
// RFC 3339 time stamps as the services send them ("2024-05-01T12:30:00.5Z",
// "2024-05-01 14:30:00+02:00").

#include <cstdint>
#include <optional>
#include <string_view>

namespace quarn {

// Milliseconds since the Unix epoch of an RFC 3339 date-time: date, then "T",
// "t" or one space, then hh:mm:ss with an optional fraction of any length
// (cut, not rounded, to milliseconds), then "Z", "z" or a ±hh:mm offset.
// Second 60 (a leap second) counts as the first second of the next minute.
// nullopt for anything else: a date the calendar lacks (2023-02-30), a field
// out of range, a missing offset, white space around the text.
std::optional<std::int64_t> rfc3339_to_unix_ms(std::string_view text);

}  // namespace quarn
