#include "platform/single_instance.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"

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
    return cv.wait_for(lock, testing::kPatience, [&] { return seen.size() >= n; });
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

// A same-user client that opens the socket and sends a byte now and then,
// never finishing, until it is told to stop or the running copy cuts it off.
class TricklingClient {
 public:
  explicit TricklingClient(const fs::path& socket_path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, socket_path.c_str());
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    thread_ = std::thread([this] {
      for (int i = 0; i < 200 && !stop_ && !cut_off_; ++i) {
        if (::send(fd_, "q", 1, MSG_NOSIGNAL) != 1) {
          cut_off_ = true;
          break;
        }
        // Waits 300 ms for the running copy to close its side.
        pollfd p{fd_, POLLIN, 0};
        char c;
        if (::poll(&p, 1, 300) > 0 && ::recv(fd_, &c, 1, MSG_DONTWAIT) <= 0) cut_off_ = true;
      }
    });
  }
  ~TricklingClient() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  bool connected() const { return connected_; }
  // True once the running copy has closed the connection under it.
  bool wait_cut_off() {
    if (thread_.joinable()) thread_.join();
    return cut_off_;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::atomic<bool> stop_{false};
  bool cut_off_ = false;
  std::thread thread_;
};

TEST(SingleInstance, AClientThatNeverFinishesHoldsUpNeitherTheNextStartNorItsOwnEnd) {
  TempDir tmp;
  const fs::path dir = private_dir(tmp);
  auto first = claim_single_instance(dir, {{}, "/"});
  ASSERT_TRUE(first && first->lock);
  Arrivals arrivals;
  first->lock->on_second_start(arrivals.handler());

  TricklingClient slow(dir / "instance.sock"), slower(dir / "instance.sock");
  // Both are queued before the second start's connection, however late the
  // running copy gets to them.
  ASSERT_TRUE(slow.connected() && slower.connected());

  auto second = claim_single_instance(dir, {{"--second"}, "/s"});
  ASSERT_TRUE(second) << second.error().display();
  EXPECT_TRUE(second->handed_over);
  ASSERT_TRUE(arrivals.wait_for(1));
  EXPECT_EQ(arrivals.seen[0].args, std::vector<std::string>{"--second"});

  // Each exchange has one deadline however often bytes come.
  EXPECT_TRUE(slow.wait_cut_off());
  EXPECT_TRUE(slower.wait_cut_off());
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

// An update restarting the program lets go while the old process still
// lives: the start after it is the running copy, and nothing reaches the old.
TEST(SingleInstance, AReleasedLockLetsTheNextStartRunWhileTheHolderLives) {
  TempDir tmp;
  const fs::path dir = private_dir(tmp);
  auto first = claim_single_instance(dir, {{}, "/"});
  ASSERT_TRUE(first && first->lock);
  Arrivals arrivals;
  first->lock->on_second_start(arrivals.handler());
  first->lock->release();
  first->lock->release();
  EXPECT_FALSE(fs::exists(dir / "instance.sock"));
  auto next = claim_single_instance(dir, {{"--after"}, "/"});
  ASSERT_TRUE(next) << next.error().display();
  EXPECT_NE(next->lock, nullptr);
  EXPECT_FALSE(next->handed_over);
  std::lock_guard lock(arrivals.m);
  EXPECT_TRUE(arrivals.seen.empty());
}

TEST(SingleInstance, TheLockFolderMustBeTheUsersOwnAndClosed) {
  TempDir tmp;
  testing::ScopedEnv runtime_dir("XDG_RUNTIME_DIR", tmp.path().c_str());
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
