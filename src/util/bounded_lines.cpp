/*
 * Gathers bytes into lines across feed() calls, keeping at most max_ bytes of the unfinished one.
 */
#include "util/bounded_lines.hpp"

namespace quarn {

void BoundedLines::take(std::string_view part) {
  if (over_) return;
  // held_ never exceeds max_, so the subtraction can't wrap. With a bound of 5 and "abc" held,
  // "de" fits and "def" doesn't.
  if (part.size() > max_ - held_.size()) {
    over_ = true;
    std::string().swap(held_);  // its room goes too
    return;
  }
  held_.append(part);
}

void BoundedLines::feed(std::string_view bytes, const Sink& sink) {
  for (std::size_t end; (end = bytes.find('\n')) != std::string_view::npos;) {
    take(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
    Line line{std::move(held_), over_};
    // A moved-from string has unspecified content, so it is emptied before the next line.
    held_.clear();
    over_ = false;
    sink(std::move(line));
  }
  take(bytes);
}

void BoundedLines::finish(const Sink& sink) {
  if (held_.empty() && !over_) return;
  Line line{std::move(held_), over_};
  held_.clear();
  over_ = false;
  sink(std::move(line));
}

}  // namespace quarn
