#pragma once
// Requests of the updater. The feed and the program come over HTTPS; a plain
// address passes only under the updates endpoint itself (a loopback server
// in tests). Redirects are followed here, one by one, so every hop is held
// to that rule, not only the first address.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "net/endpoints.hpp"
#include "net/http_client.hpp"

namespace quarn {

// Streams a GET of `url` to `handlers`, following at most the client's
// redirect count. `url` and every redirect target must be https or lie under
// `updates` ("Refusing non-HTTPS download for {title}"). `timeout` bounds the
// whole of it.
Result<StreamEnd> stream_update_address(const HttpClient& client, const Endpoint& updates,
                                        std::string url, std::string_view title,
                                        std::optional<std::chrono::milliseconds> timeout,
                                        const StreamHandlers& handlers);

}  // namespace quarn
