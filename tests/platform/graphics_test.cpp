#include "platform/graphics.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quarn {
namespace {

// Sets an environment variable for one scope and puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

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
