/*
 * Checks that work handed to run_on_big_stack gets a roomy stack on another thread, and that a
 * second start brings the window forward.
 */
#include "lib/run.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include "platform/headless_shell.hpp"

namespace quarn {
namespace {

TEST(RunStep, TheConfigurationThreadHasAnEightMebibyteStack) {
  std::size_t stack = 0;
  bool other_thread = false;
  const auto caller = pthread_self();
  // The work writes to locals by reference, so the call must not return before it has finished.
  ASSERT_TRUE(run_on_big_stack([&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    other_thread = !pthread_equal(pthread_self(), caller);
  }));
  EXPECT_TRUE(other_thread);
  EXPECT_GE(stack, 8u << 20);
}

TEST(RunStep, ASecondStartShowsUnminimisesAndFocusesTheWindowInThatOrder) {
  HeadlessShell shell;
  on_second_instance(shell);
  EXPECT_EQ(shell.window_ops(), (std::vector<std::string>{"show", "unminimize", "focus"}));
}

}  // namespace
}  // namespace quarn
