/*
 * Runs a GET hop by hop: an answer's head either names a redirect, which stops that request and
 * becomes the next address, or goes to the caller's handlers. Each address is checked before it is
 * requested, and one deadline covers all hops.
 */
#include "update/fetch.hpp"

#include <fmt/format.h>

namespace quarn {

Result<StreamEnd> stream_update_address(const HttpClient& client, const Endpoint& updates,
                                        std::string url, std::string_view title,
                                        std::optional<std::chrono::milliseconds> timeout,
                                        const StreamHandlers& handlers) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = timeout ? std::optional(Clock::now() + *timeout) : std::nullopt;
  TRY(check_download_address(url, updates, title));
  for (long hop = 0;; ++hop) {
    HttpRequest req = HttpRequest::get(url);
    req.follow_redirects = false;
    if (deadline) {
      // A hop gets what remains: of 10 s, 4 s spent leave 6 s. A spent budget becomes 1 ms, not
      // zero or less.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
      req.timeout = std::max(left, std::chrono::milliseconds(1));
    }
    std::string next;
    StreamHandlers hop_handlers;
    hop_handlers.on_head = [&](const HttpHead& head) {
      // A 3xx answer without a target reaches the caller as the final one.
      if (head.status >= 300 && head.status <= 399 && !head.redirect_url.empty()) {
        next = head.redirect_url;
        return false;
      }
      return !handlers.on_head || handlers.on_head(head);
    };
    hop_handlers.on_chunk = handlers.on_chunk;
    auto end = TRY(client.stream(req, hop_handlers));
    if (next.empty()) return end;
    // With a limit of 5, the sixth redirect fails.
    if (hop + 1 > client.config().max_redirects)
      return fail(Error::http(fmt::format("request to {} failed: too many redirects", url)));
    TRY(check_download_address(next, updates, title));
    url = std::move(next);
  }
}

}  // namespace quarn
