// A program written a moment ago is started while other threads start
// programs of their own, as parallel installs check their fresh Java. A child
// forked by another thread holds, until its exec, every descriptor open at the
// time, the one that wrote this file included: starting the file then fails
// with "text file busy" though nothing is wrong with it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/probe_process.hpp"
#include "platform/process.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;

void write_script(const fs::path& path) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "#!/bin/sh\nexit 0\n";
  }
  ::chmod(path.c_str(), 0755);
}

TEST(FreshExecutable, StartsWhileOtherThreadsStartPrograms) {
  testing::TempDir dir;
  std::atomic<int> failures{0};
  std::string first_error;
  std::mutex error_lock;
  auto note = [&](const std::string& e) {
    std::lock_guard l(error_lock);
    if (first_error.empty()) first_error = e;
    ++failures;
  };
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&, t] {
      for (int n = 0; n < 150; ++n) {
        const fs::path exe = dir / ("java-" + std::to_string(t) + "-" + std::to_string(n));
        write_script(exe);
        if (n % 2 == 0) {
          auto run = run_probe(exe, {}, std::chrono::seconds(20));
          if (!run)
            note(run.error().display());
          else if (run->exit_code != 0)
            note("exit " + std::to_string(run->exit_code));
        } else {
          SpawnRequest r;
          r.program = exe;
          auto child = spawn_child(r);
          if (!child)
            note(child.error().display());
          else if ((*child)->wait() != 0)
            note("exit");
        }
      }
    });
  for (auto& w : writers) w.join();
  EXPECT_EQ(failures.load(), 0) << first_error;
}

}  // namespace
}  // namespace quarn
