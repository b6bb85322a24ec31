/*
 * Looks up SRV records through c-ares, turning its callback interface into one blocking call with
 * a deadline. A resolver keeps one configured channel as a template; each lookup duplicates it
 * under a mutex, starts the query on the copy, polls the copy's sockets until the callback marks
 * the query done, and destroys the copy. Lookup failures and timeouts all come back as an empty
 * list, whereas a channel that cannot be set up is reported as an error.
 */
#include <ares.h>
#include <arpa/nameser.h>
#include <poll.h>

#include <cerrno>
#include <limits>
#include <mutex>

#include "platform/srv_lookup.hpp"

namespace quarn {

struct SrvResolver::Channel {
  ares_channel channel = nullptr;
  // No two threads may use one channel at once, copying included: copies
  // are made one at a time, and the lookups then run unlocked on them.
  std::mutex dup_mutex;
  ~Channel() {
    if (channel != nullptr) ::ares_destroy(channel);
  }
};

namespace {

bool library_ready() {
  // The static initialiser runs once even when threads race here, and its outcome is kept, so a
  // failed start is not tried again.
  static const bool ready = ::ares_library_init(ARES_LIB_INIT_ALL) == ARES_SUCCESS;
  return ready;
}

struct Query {
  bool done = false;
  std::vector<SrvRecord> records;
};

void on_answer(void* arg, int status, int, unsigned char* answer, int length) {
  auto* query = static_cast<Query*>(arg);
  // Set on failure too, so that the polling loop stops at an error instead of running on to the
  // deadline.
  query->done = true;
  if (status != ARES_SUCCESS) return;
  query->records = srv_records_from_answer(answer, static_cast<std::size_t>(length));
}

timeval time_left(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::microseconds>(
      deadline - std::chrono::steady_clock::now());
  // A deadline that has just passed becomes a zero wait; a negative timeval would be no valid
  // timeout for c-ares. Otherwise 2,500,000 microseconds split into 2 s and 500,000 us.
  if (left.count() < 0) left = left.zero();
  return timeval{static_cast<time_t>(left.count() / 1'000'000),
                 static_cast<suseconds_t>(left.count() % 1'000'000)};
}

// Drives the channel's sockets until the query is answered or the deadline
// passes; c-ares keeps its own retry timers, which ares_timeout folds into
// each wait.
void run_until(ares_channel channel, const Query& query,
               std::chrono::steady_clock::time_point deadline) {
  while (!query.done && std::chrono::steady_clock::now() < deadline) {
    ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
    // Asked again on each round, because processing can open or close sockets, for instance when
    // c-ares moves to another server or to TCP.
    int mask = ::ares_getsock(channel, sockets, ARES_GETSOCK_MAXNUM);
    pollfd fds[ARES_GETSOCK_MAXNUM];
    nfds_t count = 0;
    for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
      short events = 0;
      if (ARES_GETSOCK_READABLE(mask, i)) events |= POLLIN;
      if (ARES_GETSOCK_WRITABLE(mask, i)) events |= POLLOUT;
      if (events != 0) fds[count++] = pollfd{sockets[i], events, 0};
    }
    timeval most = time_left(deadline);
    timeval wait{};
    timeval* next = ::ares_timeout(channel, &most, &wait);
    // Rounded up to whole milliseconds: 1,500 us gives (1500 + 999) / 1000 = 2 ms. Rounding down
    // would turn a wait under 1 ms into 0 and spin.
    long ms = next->tv_sec * 1000 + (next->tv_usec + 999) / 1000;
    int r = ::poll(fds, count, static_cast<int>(ms));
    if (r < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // No socket is ready, but a retry timer may be due; processing with no sockets lets c-ares
    // resend or give up.
    if (r == 0) {
      ::ares_process_fd(channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
      continue;
    }
    for (nfds_t i = 0; i < count; ++i) {
      short got = fds[i].revents;
      if (got == 0) continue;
      // Errors and hang-ups are passed on as readable, so that c-ares reads the socket, meets the
      // failure and handles it; otherwise poll would keep returning at once.
      bool readable = (got & (POLLIN | POLLERR | POLLHUP)) != 0;
      bool writable = (got & POLLOUT) != 0;
      ::ares_process_fd(channel, readable ? fds[i].fd : ARES_SOCKET_BAD,
                        writable ? fds[i].fd : ARES_SOCKET_BAD);
    }
  }
}

Result<ares_channel> new_channel(const char* servers) {
  if (!library_ready()) return fail(Error::msg("The DNS resolver could not start."));
  ares_channel channel = nullptr;
  ares_options options{};
  int rc = ::ares_init_options(&channel, &options, 0);
  if (rc != ARES_SUCCESS) return fail(Error::msg(::ares_strerror(rc)));
  if (servers != nullptr) {
    rc = ::ares_set_servers_ports_csv(channel, servers);
    // The channel already exists here, so a rejected server list must destroy it before returning.
    if (rc != ARES_SUCCESS) {
      ::ares_destroy(channel);
      return fail(Error::msg(::ares_strerror(rc)));
    }
  }
  return channel;
}

}  // namespace

std::vector<SrvRecord> srv_records_from_answer(const unsigned char* answer, std::size_t length) {
  std::vector<SrvRecord> records;
  // The parser takes an int length, so a larger size must be turned away before the cast. A
  // malformed answer likewise gives an empty list.
  if (length > static_cast<std::size_t>(std::numeric_limits<int>::max())) return records;
  ares_srv_reply* reply = nullptr;
  if (::ares_parse_srv_reply(answer, static_cast<int>(length), &reply) != ARES_SUCCESS)
    return records;
  for (const ares_srv_reply* r = reply; r != nullptr; r = r->next)
    records.push_back({r->priority, r->weight, r->port, r->host});
  ::ares_free_data(reply);
  return records;
}

SrvResolver::SrvResolver(std::unique_ptr<Channel> channel) : channel_(std::move(channel)) {}
SrvResolver::~SrvResolver() = default;

Result<std::unique_ptr<SrvResolver>> SrvResolver::from_system() {
  auto channel = std::make_unique<Channel>();
  channel->channel = TRY(new_channel(nullptr));
  return std::unique_ptr<SrvResolver>(new SrvResolver(std::move(channel)));
}

Result<std::unique_ptr<SrvResolver>> SrvResolver::with_servers(std::string_view servers) {
  std::string list(servers);
  auto channel = std::make_unique<Channel>();
  channel->channel = TRY(new_channel(list.c_str()));
  return std::unique_ptr<SrvResolver>(new SrvResolver(std::move(channel)));
}

std::vector<SrvRecord> SrvResolver::lookup(std::string_view name,
                                           std::chrono::steady_clock::time_point deadline) const {
  ares_channel copy = nullptr;
  {
    std::lock_guard lock(channel_->dup_mutex);
    if (::ares_dup(&copy, channel_->channel) != ARES_SUCCESS) return {};
  }
  // The callback writes through this object's address, so it must outlive the copied channel,
  // whose destruction can still call back.
  Query query;
  std::string text(name);
  ::ares_query(copy, text.c_str(), ns_c_in, ns_t_srv, on_answer, &query);
  run_until(copy, query, deadline);
  // Ends a query still in flight (its callback runs once more, with an error).
  ::ares_destroy(copy);
  // A member is not moved implicitly on return, hence the explicit move.
  return std::move(query.records);
}

}  // namespace quarn
