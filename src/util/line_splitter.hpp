#pragma once
// Cutting a byte stream (a child program's output) into bounded lines.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quarn {

// Longest line delivered whole; a longer one is cut and delivered in pieces.
inline constexpr std::size_t kMaxLineBytes = 1 << 20;

// Every occurrence of `token` (when not empty) in `text` replaced.
std::string hide_token(std::string text, std::string_view token, std::string_view with);
inline constexpr std::string_view kTokenHidden = "<access token hidden>";

// Splits a byte stream into lines: up to each line feed, trailing CR/LF
// removed, decoded lossily as UTF-8. `token`, when not empty, is replaced by
// "<access token hidden>" in the bytes before a line is cut, and a cut never
// falls inside it: when the bytes before the cut end with the token's start,
// those bytes go to the next piece.
class LineSplitter {
 public:
  explicit LineSplitter(std::size_t max_line = kMaxLineBytes, std::string token = {})
      : max_(max_line), token_(std::move(token)) {}
  void feed(std::string_view bytes, const std::function<void(std::string)>& on_line);
  // The end of the stream: the bytes after the last line feed, if any.
  void finish(const std::function<void(std::string)>& on_line);

 private:
  void cut(const std::function<void(std::string)>& on_line);
  std::string take_line();
  std::size_t max_;
  std::string token_;
  std::string buf_;
};

}  // namespace quarn
