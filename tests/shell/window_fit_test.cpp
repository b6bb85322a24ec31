#include "shell/window_fit.hpp"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(WindowFit, TheWindowTakesTheLargestSizeThatFitsAndNeverLessThanItsMinimum) {
  const Extent wanted{1320, 820}, minimum{1000, 660}, edges{10, 10};
  const struct {
    Extent area, expected;
  } cases[] = {
      {{1600, 1000}, {1320, 820}},  // room to spare
      {{1330, 830}, {1320, 820}},   // exactly the window and its edges
      {{1366, 768}, {1320, 758}},   // too low
      {{1280, 720}, {1270, 710}},   // too narrow and too low
      {{800, 600}, {1000, 660}},    // below the minimum: the minimum
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.area.width << " x " << c.area.height);
    EXPECT_EQ(fit_window_size(wanted, minimum, c.area, edges), c.expected);
  }
}

}  // namespace
}  // namespace quarn
