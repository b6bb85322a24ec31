/*
 * Runs the second-start handler on a headless shell and checks the window operations it records,
 * in order.
 */
#include "shell/run.hpp"

#include <gtest/gtest.h>

#include "shell/headless_shell.hpp"

namespace quarn {
namespace {

TEST(RunStep, ASecondStartShowsUnminimisesAndFocusesTheWindowInThatOrder) {
  HeadlessShell shell;
  on_second_instance(shell);
  EXPECT_EQ(shell.window_ops(), (std::vector<std::string>{"show", "unminimize", "focus"}));
}

}  // namespace
}  // namespace quarn
