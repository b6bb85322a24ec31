/*
 * Small process-wide and thread services over pthread, libc and POSIX calls, each usable on its
 * own; the one piece of shared state is an atomic flag telling whether the time zone was set here.
 */
#include "platform/this_process.hpp"

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace quarn {

std::uint32_t this_process_id() {
  return static_cast<std::uint32_t>(::getpid());
}

void name_this_thread(const char* name) {
  pthread_setname_np(pthread_self(), name);
}

Status run_on_big_stack(const std::function<void()>& fn, std::size_t stack_bytes) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  auto body = [](void* f) -> void* {
    (*static_cast<const std::function<void()>*>(f))();
    return nullptr;
  };
  // fn is passed by address, not copied: the join below keeps the caller, and so fn, in place
  // until the thread ends.
  int rc = pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&fn));
  pthread_attr_destroy(&attr);
  // pthread_create returns its error number and doesn't set errno.
  if (rc != 0) return fail(Error::from_errno(rc));
  pthread_join(thread, nullptr);
  return ok();
}

namespace {

std::atomic<bool> time_zone_pinned{false};

}  // namespace

void pin_local_time_zone() {
  // A TZ that is set, even to nothing, stays, and the flag remains false.
  if (::getenv("TZ") != nullptr) return;
  // ':' and a path: the zone file the library would read without TZ.
  if (::setenv("TZ", ":/etc/localtime", 0) == 0) time_zone_pinned.store(true);
  ::tzset();
}

bool local_time_zone_pinned() {
  return time_zone_pinned.load();
}

void bound_allocator_pools() {
  ::mallopt(M_ARENA_MAX, kAllocatorPools);
}

void end_process(int status) {
  // _exit skips stdio's own flushing, so buffered output would be lost without these two calls.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

}  // namespace quarn
