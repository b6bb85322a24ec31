/*
 * Keeps a count per name of the work attached to the state, and stops the process if the state
 * goes away while a count remains. attach() raises a count and returns an Attachment, whose
 * destruction or reassignment lowers it again through detach(). One mutex guards the counts, since
 * attachments may end on other threads.
 */
#include "state/attached_work.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace quarn {

namespace {

#ifdef QUARN_TEST_HOOKS
constexpr bool kCounted = true;
#else
constexpr bool kCounted = false;
#endif

}  // namespace

// The source is left with a null target, so its destructor detaches nothing and the work stays
// counted once.
AttachedWork::Attachment::Attachment(Attachment&& other) noexcept
    : to_(std::exchange(other.to_, nullptr)), work_(std::move(other.work_)) {}

AttachedWork::Attachment& AttachedWork::Attachment::operator=(Attachment&& other) noexcept {
  if (this != &other) {
    // The old place is given up while work_ still holds its name; after the moves below that name
    // would be lost.
    if (to_) to_->detach(work_);
    to_ = std::exchange(other.to_, nullptr);
    work_ = std::move(other.work_);
  }
  return *this;
}

AttachedWork::Attachment::~Attachment() {
  if (to_) to_->detach(work_);
}

AttachedWork::~AttachedWork() {
  const std::string still = describe();
  if (still.empty()) return;
  // Written straight to the standard error: nothing of the state it would
  // be logged through can be trusted any more.
  std::fprintf(stderr,
               "The application state was destroyed while work attached to it still runs: "
               "%s. That work must hold the state (held()) rather than refer to it.\n",
               still.c_str());
  std::fflush(stderr);
  std::abort();
}

AttachedWork::Attachment AttachedWork::attach(std::string_view work) {
  // The empty Attachment has no target, so it never calls detach, and the map stays empty for the
  // destructor's check.
  if (!kCounted) return {};
  std::lock_guard lock(mutex_);
  auto it = counts_.find(work);
  if (it == counts_.end()) it = counts_.emplace(std::string(work), 0).first;
  ++it->second;
  return Attachment(this, work);
}

std::string AttachedWork::describe() const {
  std::lock_guard lock(mutex_);
  std::string out;
  for (const auto& [work, count] : counts_) {
    if (!out.empty()) out += ", ";
    out += work + " (" + std::to_string(count) + ")";
  }
  return out;
}

void AttachedWork::detach(const std::string& work) {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(work);
  // A name is erased at zero because the destructor takes any remaining entry as running work.
  // With two attachments of one name, the count goes 2, 1, then the entry disappears.
  if (it != counts_.end() && --it->second == 0) counts_.erase(it);
}

}  // namespace quarn
