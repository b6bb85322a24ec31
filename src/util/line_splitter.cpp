/*
 * Gathers bytes in buf_ until a line is complete or max_ bytes are reached, then hands the text to
 * the callback with the token replaced. A line may arrive over several feed() calls, and finish()
 * must follow the last one to deliver an unended rest.
 */
#include "util/line_splitter.hpp"

#include <algorithm>

#include "util/text.hpp"

namespace quarn {

namespace {

std::string finish_line(std::string_view bytes) {
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.remove_suffix(1);
  return lossy_utf8(bytes);
}

}  // namespace

std::string hide_token(std::string text, std::string_view token, std::string_view with) {
  if (token.empty()) return text;
  // The search resumes behind the replacement, so a replacement that contains the token cannot
  // loop forever.
  for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + with.size()))
    text.replace(at, token.size(), with);
  return text;
}

void LineSplitter::feed(std::string_view bytes, const std::function<void(std::string)>& on_line) {
  while (!bytes.empty()) {
    auto lf = bytes.find('\n');
    // Between calls buf_ stays shorter than max_ (which must not be 0), so there is room for at
    // least one byte. The line feed counts: with max_ 4, "abc\n" fits whole.
    std::size_t room = max_ - buf_.size();
    if (lf != std::string_view::npos && lf < room) {
      buf_.append(bytes.substr(0, lf + 1));
      bytes.remove_prefix(lf + 1);
      on_line(take_line());
      continue;
    }
    if (bytes.size() < room) {
      buf_.append(bytes);
      return;
    }
    buf_.append(bytes.substr(0, room));
    bytes.remove_prefix(room);
    cut(on_line);
  }
}

void LineSplitter::cut(const std::function<void(std::string)>& on_line) {
  std::string carry;
  if (!token_.empty()) {
    // Whole tokens first; what follows the last one may be a token's start.
    std::size_t after_hidden = 0;
    for (auto at = buf_.find(token_); at != std::string::npos; at = buf_.find(token_, at)) {
      buf_.replace(at, token_.size(), kTokenHidden);
      at += kTokenHidden.size();
      after_hidden = at;
    }
    std::string_view open(buf_);
    open.remove_prefix(after_hidden);
    // Tries the longest possible token start first. With token "secret", a buffer ending in "xse"
    // keeps back "se". Requiring k < max_ leaves room in buf_, so feed() keeps advancing.
    for (std::size_t k = std::min(token_.size() - 1, open.size()); k > 0; --k) {
      if (k < max_ && open.ends_with(std::string_view(token_).substr(0, k))) {
        carry = buf_.substr(buf_.size() - k);
        buf_.resize(buf_.size() - k);
        break;
      }
    }
  }
  on_line(finish_line(buf_));
  buf_ = std::move(carry);
}

void LineSplitter::finish(const std::function<void(std::string)>& on_line) {
  if (!buf_.empty()) on_line(take_line());
}

std::string LineSplitter::take_line() {
  bool has_token = !token_.empty() && buf_.find(token_) != std::string::npos;
  std::string line =
      has_token ? finish_line(hide_token(buf_, token_, kTokenHidden)) : finish_line(buf_);
  buf_.clear();
  return line;
}

}  // namespace quarn
