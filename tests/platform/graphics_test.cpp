/*
 * Checks that gpu_rendering_available says no when the environment asks Mesa for software drawing,
 * through LIBGL_ALWAYS_SOFTWARE or through either of two GALLIUM_DRIVER names.
 */
#include "platform/graphics.hpp"

#include <gtest/gtest.h>

#include "support/scoped_env.hpp"

namespace quarn {
namespace {

using testing::ScopedEnv;

TEST(Graphics, ASoftwareDriverAskedForMeansNoGpuRendering) {
  {
    ScopedEnv always("LIBGL_ALWAYS_SOFTWARE", "1");
    EXPECT_FALSE(gpu_rendering_available());
  }
  for (const char* driver : {"llvmpipe", "softpipe"}) {
    ScopedEnv always("LIBGL_ALWAYS_SOFTWARE", nullptr);
    ScopedEnv gallium("GALLIUM_DRIVER", driver);
    EXPECT_FALSE(gpu_rendering_available()) << driver;
  }
}

}  // namespace
}  // namespace quarn
