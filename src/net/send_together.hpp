#pragma once
// Several requests at once, on one transfer set driven by the calling
// thread: the whole costs the slowest of them, not their sum.

#include <vector>

#include "net/http_client.hpp"

namespace quarn {

// Every answer, in the order of the requests, once all of them have ended.
// Each is gathered whole within the client's body limit; a transport failure
// or a body past the limit is that request's error.
std::vector<Result<HttpResponse>> send_together(const HttpClient& client,
                                                const std::vector<HttpRequest>& requests);

}  // namespace quarn
