#include "platform/single_instance.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Collects the second starts that reach the running copy.
struct Arrivals {
  std::mutex m;
  std::condition_variable cv;
  std::vector<SecondStart> seen;

  std::function<void(SecondStart)> handler() {
    return [this](SecondStart s) {
      std::lock_guard lock(m);
      seen.push_back(std::move(s));
      cv.notify_all();
    };
  }
  bool wait_for(std::size_t n) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() >= n; });
  }
};

fs::path private_dir(const TempDir& tmp) {
  fs::path dir = tmp / "run";
  fs::create_directory(dir);
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
  return dir;
}

TEST(SingleInstance, ASecondStartHandsItsArgumentsToTheRunningCopy) {
  TempDir tmp;
  const fs::path dir = private_dir(tmp);
  auto first = claim_single_instance(dir, {{}, "/"});
  ASSERT_TRUE(first) << first.error().display();
  ASSERT_NE(first->lock, nullptr);

  // One that arrives before the running copy listens waits for it.
  auto early = claim_single_instance(dir, {{"--early"}, "/e"});
  ASSERT_TRUE(early);
  EXPECT_TRUE(early->handed_over);
  EXPECT_EQ(early->lock, nullptr);

  Arrivals arrivals;
  first->lock->on_second_start(arrivals.handler());
  auto late = claim_single_instance(dir, {{"a b", "", "/x/y.zip"}, "/work"});
  ASSERT_TRUE(late);
  EXPECT_TRUE(late->handed_over);

  ASSERT_TRUE(arrivals.wait_for(2));
  EXPECT_EQ(arrivals.seen[0].args, std::vector<std::string>{"--early"});
  EXPECT_EQ(arrivals.seen[0].cwd, "/e");
  EXPECT_EQ(arrivals.seen[1].args, (std::vector<std::string>{"a b", "", "/x/y.zip"}));
  EXPECT_EQ(arrivals.seen[1].cwd, "/work");
}

TEST(SingleInstance, AfterTheRunningCopyEndsTheNextStartRunsDespiteTheOldSocket) {
  TempDir tmp;
  const fs::path dir = private_dir(tmp);
  {
    auto first = claim_single_instance(dir, {{}, "/"});
    ASSERT_TRUE(first && first->lock);
  }
  ASSERT_TRUE(fs::exists(dir / "instance.sock"));
  auto next = claim_single_instance(dir, {{}, "/"});
  ASSERT_TRUE(next) << next.error().display();
  EXPECT_NE(next->lock, nullptr);
  EXPECT_FALSE(next->handed_over);
}

TEST(SingleInstance, TheLockFolderMustBeTheUsersOwnAndClosed) {
  TempDir tmp;
  ASSERT_EQ(setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1), 0);
  auto made = single_instance_dir();
  ASSERT_TRUE(made) << made.error().display();
  EXPECT_EQ(*made, tmp / "app.quarn.launcher");
  EXPECT_EQ(fs::status(*made).permissions(), fs::perms::owner_all);

  fs::permissions(*made, fs::perms::group_read | fs::perms::group_exec, fs::perm_options::add);
  auto open = single_instance_dir();
  ASSERT_FALSE(open);
  EXPECT_NE(open.error().display().find("is open to other users"), std::string::npos);

  fs::remove_all(*made);
  fs::create_directory(tmp / "elsewhere");
  fs::create_directory_symlink(tmp / "elsewhere", *made);
  auto linked = single_instance_dir();
  ASSERT_FALSE(linked);
  EXPECT_NE(linked.error().display().find("is not a folder"), std::string::npos);
}

}  // namespace
}  // namespace quarn
