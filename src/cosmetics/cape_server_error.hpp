#pragma once

#include "net/http_client.hpp"
#include "util/error.hpp"

namespace quarn {

// A failed answer of the cosmetics service as an error: the body's "error"
// text when it has one, else the status.
Error cape_server_error(const HttpResponse& response);

}  // namespace quarn
