#include "util/bounded_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn {
namespace {

// Each line as its text, or "<too long>"; the input fed in slices of
// `slice` bytes, so a line and the bound's edge fall across feeds.
std::vector<std::string> lines_of(std::string_view input, std::size_t max, std::size_t slice) {
  std::vector<std::string> out;
  BoundedLines lines(max);
  const auto sink = [&](BoundedLines::Line l) {
    out.push_back(l.too_long ? "<too long>" : std::move(l.text));
  };
  for (std::size_t at = 0; at < input.size(); at += slice)
    lines.feed(input.substr(at, slice), sink);
  lines.finish(sink);
  return out;
}

TEST(BoundedLines, TakesLinesUpToTheBoundAndRefusesLongerOnesOnce) {
  const std::vector<std::string> expected{"abcd", "", "<too long>", "xy", "<too long>", "last"};
  const std::string input = "abcd\n\nabcde\nxy\nabcdefghijk\nlast";
  for (std::size_t slice : {1u, 3u, 64u})
    EXPECT_EQ(lines_of(input, 4, slice), expected) << "in slices of " << slice;
  EXPECT_EQ(lines_of("abcde", 4, 2), std::vector<std::string>{"<too long>"});
  EXPECT_EQ(lines_of("ab\n", 4, 2), std::vector<std::string>{"ab"});
}

}  // namespace
}  // namespace quarn
