#pragma once
// One running copy per user: the first start holds a lock and listens on a
// local socket beside it; a later start hands its arguments over through the
// socket and ends. Nothing of the program's own files is read or written.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "util/error.hpp"

namespace quarn {

struct SecondStart {
  std::vector<std::string> args;
  std::string cwd;
};

// The running copy's hold on the lock, kept for the rest of the process.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
  // Hands every second start, those that came before this call first, to
  // `handler`, on the lock's own thread. Connections are read side by side,
  // each given 2 s for its whole message, so a client that never finishes
  // keeps no second start waiting.
  virtual void on_second_start(std::function<void(SecondStart)> handler) = 0;
  // Gives the lock and the socket up before the process becomes another
  // program (an update restarting): the next start then claims them afresh.
  // Second starts are no longer handed to the handler. Idempotent.
  virtual void release() = 0;
};

struct InstanceClaim {
  std::unique_ptr<InstanceLock> lock;  // set when this process is the running copy
  bool handed_over = false;            // the running copy has taken over
};

// The folder of the lock and the socket: "app.quarn.launcher" in
// $XDG_RUNTIME_DIR, else /tmp/app.quarn.launcher-<uid>. It is made with mode
// 0700 and refused unless it is a real folder of this user closed to others.
Result<std::filesystem::path> single_instance_dir();

// Becomes the running copy, or hands `self` to the one that runs. Fails when
// the folder is unsafe or the running copy does not answer.
Result<InstanceClaim> claim_single_instance(const std::filesystem::path& dir,
                                            const SecondStart& self);

}  // namespace quarn
