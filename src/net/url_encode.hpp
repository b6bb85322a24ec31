#pragma once
// Texts placed into URLs: query values and form fields, and single path
// segments.

#include <string>
#include <string_view>

namespace quarn {

// The application/x-www-form-urlencoded serialiser of the WHATWG URL
// standard: ASCII letters, digits and "*-._" stay, a space becomes "+",
// every other byte is %XX with upper-case hex digits.
std::string form_encode(std::string_view s);

// Each byte outside the unreserved set as %XX, so an id is one path segment.
// A segment of dots alone ("." or "..") has its dots encoded too: a client
// would otherwise fold it into the path around it.
std::string encode_path_segment(std::string_view s);

}  // namespace quarn
