#pragma once
// For tests that kill a runner while they still write to it.

#include <pthread.h>
#include <signal.h>

#include <ctime>

namespace quarn::testing {

// While held, a write into the input of a runner just killed fails with
// EPIPE instead of ending the test; the signal it raised is taken back before
// the hold ends. Only the holding thread is affected, and the runner, started
// before, runs with the usual mask.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
  }
  ~PipeSignalHeld() {
    timespec zero{0, 0};
    while (sigtimedwait(&pipe_, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t pipe_, saved_;
};

}  // namespace quarn::testing
