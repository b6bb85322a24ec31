/*
 * Turns a failed reply into an error, preferring the server's own text.
 */
#include "cosmetics/cape_server_error.hpp"

#include <fmt/format.h>

#include "net/status_text.hpp"

namespace quarn {

Error cape_server_error(const HttpResponse& response) {
  auto body = response.json();
  if (body && body->is_object()) {
    auto it = body->find("error");
    // An "error" that isn't a string falls through to the status.
    if (it != body->end() && it->is_string()) return Error::msg(it->get<std::string>());
  }
  return Error::msg(fmt::format("Quarn's cape server answered {}.", status_text(response.status)));
}

}  // namespace quarn
