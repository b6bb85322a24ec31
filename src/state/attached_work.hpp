#pragma once
// The work attached to the application state: each piece of work that
// outlives the call that started it (a task's worker, a poll, a timer, a
// game's followers) is attached by name for as long as it runs, through the
// context it holds. In builds with the test hooks the state counts them,
// and destroying the state while any is still attached aborts the process
// naming the work, where otherwise that work would go on reading freed
// memory. Other builds count nothing.

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace quarn {

class AttachedWork {
 public:
  // One piece of work's place in the count, released when it is destroyed.
  class Attachment {
   public:
    Attachment() = default;
    Attachment(Attachment&& other) noexcept;
    Attachment& operator=(Attachment&& other) noexcept;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    ~Attachment();

   private:
    friend class AttachedWork;
    Attachment(AttachedWork* to, std::string_view work) : to_(to), work_(work) {}
    AttachedWork* to_ = nullptr;
    std::string work_;
  };

  AttachedWork() = default;
  AttachedWork(const AttachedWork&) = delete;
  AttachedWork& operator=(const AttachedWork&) = delete;
  // Aborts, in builds with the test hooks, while any work is attached.
  ~AttachedWork();

  Attachment attach(std::string_view work);
  // The work attached now, each name with its count ("an install (2)"),
  // joined by commas; empty when none is, or the build counts nothing.
  std::string describe() const;

 private:
  void detach(const std::string& work);

  mutable std::mutex mutex_;
  std::map<std::string, std::size_t, std::less<>> counts_;
};

}  // namespace quarn
