#pragma once

#include <string>
#include <string_view>

namespace quarn {

// The standard reason phrase of an HTTP status, or "<unknown status code>".
// Servers' own phrases are never used: HTTP/2 carries none, and a server may
// send anything there.
std::string_view status_reason(long status);
// "404 Not Found".
std::string status_text(long status);

}  // namespace quarn
