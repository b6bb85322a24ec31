/*
 * Exercises the primitives that threads use to wait for one another: a stored wake, a latest-value
 * watch, a queue and a wait over several sources. Most checks run on one thread with short or zero
 * timeouts; where a blocked waiter matters, a second thread acts after a short sleep. Timeouts
 * that should not be reached use `kPatience`, so a lost wake fails the test instead of hanging it.
 * Closing and dropped senders are checked as events that wake a waiter too.
 */
#include "tasks/sync.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/wait_until.hpp"

namespace quarn {
namespace {

using namespace std::chrono_literals;

TEST(Notifier, WakesWithNobodyWaitingCountOnce) {
  Notifier n;
  n.notify_one();
  n.notify_one();
  n.notify_one();
  // The wake was stored, so even a zero timeout succeeds. The three calls left a single wake, so
  // the next wait runs out.
  EXPECT_TRUE(n.wait_for(0ms));
  EXPECT_FALSE(n.wait_for(10ms));
}

TEST(Notifier, WakesAWaitingThread) {
  Notifier n;
  auto woke = std::async(std::launch::async, [&] { return n.wait_for(testing::kPatience); });
  // Gives the other thread time to block. If it is late, the stored wake still lets it through.
  std::this_thread::sleep_for(10ms);
  n.notify_one();
  EXPECT_TRUE(woke.get());
  EXPECT_FALSE(n.wait_for(0ms));  // the wake was used up by the waiter
}

TEST(Watch, ReceiverSeesLatestValueThenTheSendersDisappearance) {
  auto [tx, rx] = Watch<int>::channel(0);
  EXPECT_FALSE(rx.has_changed());
  EXPECT_EQ(rx.changed_for(5ms), WatchEvent::TimedOut);

  EXPECT_TRUE(tx.send(1));
  EXPECT_TRUE(tx.send(2));
  EXPECT_TRUE(rx.has_changed());
  // Two sends before a look merge into one change: the value 1 is never seen.
  EXPECT_EQ(rx.changed(), WatchEvent::Changed);
  EXPECT_EQ(rx.current(), 2);
  EXPECT_FALSE(rx.has_changed());

  // A value sent just before the sender goes is still reported first.
  tx.send(3);
  { auto gone = std::move(tx); }
  EXPECT_EQ(rx.changed(), WatchEvent::Changed);
  EXPECT_EQ(rx.current(), 3);
  EXPECT_EQ(rx.changed(), WatchEvent::Closed);
  EXPECT_FALSE(rx.sender_alive());
}

TEST(Watch, ClosesOnlyWhenTheLastSenderCopyGoes) {
  auto [tx, rx] = Watch<bool>::channel(false);
  {
    auto copy = tx;
    copy.send(true);
  }
  // The copy's end must not close the channel while `tx` still exists.
  EXPECT_TRUE(rx.sender_alive());
  EXPECT_EQ(rx.changed(), WatchEvent::Changed);
  EXPECT_TRUE(rx.current());

  auto waiter = std::async(std::launch::async,
                           [rx = rx]() mutable { return rx.changed_for(testing::kPatience); });
  std::this_thread::sleep_for(10ms);
  // Assigning an empty sender drops the last one. The value `true` was already taken above, so
  // closing is all the waiter has to report.
  tx = {};
  EXPECT_EQ(waiter.get(), WatchEvent::Closed);
}

TEST(Watch, SendTellsWhenEveryReceiverIsGone) {
  auto [tx, rx] = Watch<std::string>::channel("a");
  auto copy = rx;
  rx = {};
  EXPECT_TRUE(tx.send("b"));
  copy = {};
  EXPECT_FALSE(tx.send("c"));
  EXPECT_FALSE(tx.receiver_alive());
}

TEST(Channel, KeepsOrderAndDrainsAfterClose) {
  Channel<int> ch;
  EXPECT_FALSE(ch.try_recv().has_value());
  EXPECT_FALSE(ch.recv_for(5ms).has_value());
  ch.send(1);
  ch.send(2);
  ch.close();
  ch.send(3);  // ignored
  EXPECT_TRUE(ch.closed());
  // Closing refuses new items but keeps the queued ones: 1 and 2 still come out, then an empty
  // result marks the end.
  EXPECT_EQ(ch.recv(), 1);
  EXPECT_EQ(ch.recv_for(testing::kPatience), 2);
  EXPECT_FALSE(ch.recv().has_value());
}

TEST(Channel, ManyProducersLoseNothingAndCloseWakesABlockedReceiver) {
  Channel<int> ch;
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p)
    producers.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) ch.send(i);
    });
  long sum = 0;
  // Exactly 4000 items are sent, so each `recv` gets a value and the loop ends without a close.
  // Each producer adds 499500, in total 1998000.
  for (int i = 0; i < 4000; ++i) sum += *ch.recv();
  for (auto& t : producers) t.join();
  EXPECT_EQ(sum, 4L * 999 * 1000 / 2);

  auto blocked = std::async(std::launch::async, [&] { return ch.recv(); });
  std::this_thread::sleep_for(10ms);
  ch.close();
  EXPECT_FALSE(blocked.get().has_value());
}

TEST(Wakeup, WaitsForWhicheverSourceComesFirst) {
  Channel<int> items;
  auto [stop_tx, stop_rx] = Watch<bool>::channel(false);
  Wakeup w;
  w.watch(items).watch(stop_rx);
  // Nothing happens: the wait runs out.
  auto quiet = [&] { return stop_rx.has_changed(); };
  EXPECT_FALSE(w.wait_for(20ms, quiet));

  // A change from another thread.
  std::thread changer([&, tx = stop_tx] {
    std::this_thread::sleep_for(10ms);
    tx.send(true);
  });
  EXPECT_TRUE(w.wait_for(testing::kPatience, quiet));
  changer.join();
  EXPECT_TRUE(stop_rx.current());
  // Asking `has_changed` uses nothing up, so the change is marked as seen by hand.
  stop_rx.mark_seen();

  // An item sent before the wait began is not missed.
  items.send(7);
  std::optional<int> got;
  // The condition itself takes the item, so it must be tried before the first sleep.
  EXPECT_TRUE(w.wait_for(testing::kPatience, [&] { return (got = items.try_recv()).has_value(); }));
  EXPECT_EQ(got, 7);

  // Closing a source wakes too.
  std::thread closer([&] {
    std::this_thread::sleep_for(10ms);
    items.close();
  });
  EXPECT_TRUE(w.wait_for(testing::kPatience, [&] { return items.closed(); }));
  closer.join();

  // The sender's disappearance.
  std::thread dropper([tx = std::move(stop_tx)]() mutable {
    std::this_thread::sleep_for(10ms);
    tx = {};
  });
  EXPECT_TRUE(w.wait_for(testing::kPatience, [&] { return !stop_rx.sender_alive(); }));
  dropper.join();
}

}  // namespace
}  // namespace quarn
