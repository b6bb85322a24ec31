#include "platform/this_process.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

namespace quarn {
namespace {

TEST(ThisProcess, ABigStackThreadHasItsEightMebibytes) {
  std::size_t stack = 0;
  bool other_thread = false;
  const auto caller = pthread_self();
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

}  // namespace
}  // namespace quarn
