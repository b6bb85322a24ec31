#pragma once
// The two ends of a pipe a child is started with, each closed when dropped
// unless handed on.

#include <unistd.h>

namespace quarn {

struct PipeEnds {
  int fd[2] = {-1, -1};
  PipeEnds() = default;
  PipeEnds(const PipeEnds&) = delete;
  PipeEnds& operator=(const PipeEnds&) = delete;
  ~PipeEnds() {
    close_end(0);
    close_end(1);
  }
  void close_end(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    fd[i] = -1;
  }
};

}  // namespace quarn
