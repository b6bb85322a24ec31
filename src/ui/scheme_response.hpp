#pragma once
// What the window's custom schemes answer to one request, worked out away
// from the webview so it can be tested without a window.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarn {

struct SchemeResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  const std::string* header(std::string_view name) const;
};

// The content type a file's extension implies ("application/octet-stream"
// for one we don't know).
std::string_view content_type_for(std::string_view path);

SchemeResponse status_response(int status, std::string_view text);

}  // namespace quarn
