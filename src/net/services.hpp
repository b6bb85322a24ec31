#pragma once
// The outside services as this run reaches them: the one HTTP client (empty
// in runs made without one) and the services' addresses. A view of the
// application's own, read at each use, so a changed address is seen at once.

#include <memory>

#include "net/endpoints.hpp"

namespace quarn {

class HttpClient;

struct Services {
  const std::shared_ptr<HttpClient>& client;
  const Endpoints& endpoints;
};

}  // namespace quarn
