#pragma once
// Cutting an input stream into lines no longer than a bound, in memory of
// that bound: a longer line is never held, only reported once its end comes.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quarn {

class BoundedLines {
 public:
  // A line as it came, without its line feed; or, when it passed the bound,
  // nothing of it but that it did.
  struct Line {
    std::string text;
    bool too_long = false;
  };
  using Sink = std::function<void(Line line)>;

  explicit BoundedLines(std::size_t max_line) : max_(max_line) {}
  // Hands every line that `bytes` ends to `sink`; what follows the last line
  // feed waits for more.
  void feed(std::string_view bytes, const Sink& sink);
  // The end of the input: a last line without a line feed, if any.
  void finish(const Sink& sink);

 private:
  void take(std::string_view part);
  std::size_t max_;
  std::string held_;
  bool over_ = false;  // the line under way passed the bound; its bytes are dropped
};

}  // namespace quarn
