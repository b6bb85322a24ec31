#include "net/download.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_set>
#include <utility>

#include "net/http_client.hpp"
#include "net/status_text.hpp"
#include "net/zip_check.hpp"
#include "platform/file_moves.hpp"
#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "platform/path_queries.hpp"
#include "platform/real_paths.hpp"
#include "util/hash.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::filesystem::path part_path(const std::filesystem::path& dest) {
  return dest.parent_path() / (dest.filename().native() + ".part");
}

namespace {

std::optional<std::uint64_t> file_length(const fs::path& p) {
  auto st = file_info(p);
  if (!st) return std::nullopt;
  return st->size;
}

// Whether the file's size alone decides that it must be fetched; what is
// left, with `verify`, is its digest.
bool wrong_size(const DownloadItem& item, const std::optional<std::uint64_t>& length) {
  return !length || (item.size && *length != *item.size);
}

bool wrong_digest(const DownloadItem& item) {
  auto digest = sha1_file(item.path);
  return !digest || !same_digest(*digest, *item.sha1);
}

bool needs_download(const DownloadItem& item, bool verify) {
  const std::string_view path = item.path;
  if (wrong_size(item, file_sizes({&path, 1}).front())) return true;
  return verify && item.sha1 && wrong_digest(item);
}

// --- work handed to the blocking pool ------------------------------------------

// What a blocking job of an item tells the loop.
struct Outcome {
  bool in_place = false;       // the destination holds the finished file
  std::uint64_t existing = 0;  // the partial file's length, before an attempt
};

// Results of blocking jobs come back here. The loop is woken once for all
// that arrive between two of its looks: thousands of files end in a call.
struct Mailbox {
  struct Letter {
    std::size_t item;
    Result<Outcome> result;
  };
  std::mutex m;
  std::vector<Letter> letters;
  TransferSet* wake = nullptr;  // cleared when the call ends
  bool woken = false;

  void post(std::size_t item, Result<Outcome> r) {
    std::lock_guard lock(m);
    letters.push_back({item, std::move(r)});
    wake_once();
  }
  // Wakes the loop without a letter: a paused transfer may go on.
  void nudge() {
    std::lock_guard lock(m);
    wake_once();
  }
  std::vector<Letter> take() {
    std::lock_guard lock(m);
    woken = false;
    return std::exchange(letters, {});
  }

 private:
  void wake_once() {
    if (!wake || woken) return;
    wake->wakeup();
    woken = true;
  }
};

Error stopped_runtime() {
  return Error::msg("blocking job failed: the runtime has stopped");
}

// Posts exactly once: the job's result, or a failure if the pool drops the
// job without running it.
struct Ticket {
  Ticket(std::shared_ptr<Mailbox> b, std::size_t i) : box(std::move(b)), item(i) {}
  Ticket(const Ticket&) = delete;
  Ticket& operator=(const Ticket&) = delete;
  std::shared_ptr<Mailbox> box;
  std::size_t item;
  bool posted = false;
  void post(Result<Outcome> r) {
    posted = true;
    box->post(item, std::move(r));
  }
  ~Ticket() {
    if (!posted) box->post(item, fail(stopped_runtime()));
  }
};

template <class F>
Result<Outcome> guarded(F& job) {
  try {
    return job();
  } catch (const std::exception& e) {
    return fail(Error::msg(std::string("blocking job failed: ") + e.what()));
  } catch (...) {
    return fail(Error::msg("blocking job failed"));
  }
}

template <class F>
void run_off_loop(Runtime& runtime, std::shared_ptr<Mailbox> box, std::size_t item, F job) {
  auto ticket = std::make_shared<Ticket>(std::move(box), item);
  runtime.spawn_blocking([ticket, job = std::move(job)]() mutable { ticket->post(guarded(job)); });
}

// Whether the file's first bytes are those of a zip archive, or as many of
// them as it has.
bool begins_as_archive(const fs::path& file) {
  auto handle = open_regular(file);
  if (!handle) return true;
  auto head = read_up_to(*handle, 2);
  if (!head) return true;
  return std::string_view("PK").starts_with(*head);
}

// Checks a complete, closed partial file and moves it onto its destination.
// `digest` is the SHA-1 of what was written, when the writer saw all of it.
Status finish_part(const fs::path& part, const fs::path& dest, std::optional<std::uint64_t> size,
                   const std::optional<std::string>& sha1, std::optional<std::string> digest) {
  const std::uint64_t length = TRY(file_size_of(part));
  if (size && length != *size) {
    (void)remove_entry(part);
    return fail(
        Error::msg(fmt::format("size mismatch (expected {} bytes, got {})", *size, length)));
  }
  if (sha1) {
    if (!digest) digest = TRY(sha1_file(part));
    if (!same_digest(*digest, *sha1)) {
      (void)remove_entry(part);
      return fail(Error::msg("checksum mismatch — the file was corrupted in transit"));
    }
  }
  // Without either check, a body the server cut short and ended without a
  // length would pass as whole; an archive at least shows it. A body that
  // does not even begin as one is no cut archive: fetching it again brings
  // the same bytes, so it is kept for the caller to judge (a loader
  // installer then says it is damaged).
  if (!size && !sha1 && has_archive_extension(dest) && begins_as_archive(part)) {
    if (auto whole = check_zip_archive(part); !whole) {
      (void)remove_entry(part);
      return fail(Error::msg(
          fmt::format("the file is not a complete archive: {}", whole.error().detail())));
    }
  }
  return rename_replacing(part, dest);
}

// --- the partial file's writer ---------------------------------------------------

// Bytes of a body handed to the disk at once. The library hands at most its
// receive buffer, and HTTP/2 servers frames of 8 to 16 KiB: written as they
// came, those small writes were two thirds of the receiving thread's time.
constexpr std::size_t kBlock = 256 * 1024;
// Blocks of one file waiting for the disk before its transfer pauses, so a
// disk slower than the network holds memory to this many per file in flight.
constexpr std::size_t kQueuedBlocks = 2;
// A block that fills slowly goes to the disk after this long all the same,
// so a slow body shows its progress and keeps what came.
constexpr milliseconds kBlockAge{20};

// Bytes of all the call's files waiting for the disk before every transfer
// pauses: files that have ended hold theirs too. Shared out among the
// call's receive loops.
constexpr std::size_t kQueuedTotal = 16 << 20;

// Buffers for blocks, handed from the receiving thread to the writers and
// back, so that a body's bytes are not a fresh allocation each time; and the
// count of the bytes waiting in them.
class Blocks {
 public:
  Blocks(std::size_t keep, std::size_t most) : keep_(keep), most_(most) {}
  void queued(std::size_t n) { queued_ += n; }
  // Written: true when a transfer waits for the total to fall.
  bool written(std::size_t n) {
    queued_ -= n;
    return !over() && waiting_.exchange(false);
  }
  bool over() const { return queued_ >= most_; }
  void wait_for_room() { waiting_ = true; }
  std::string take() {
    std::lock_guard lock(m_);
    if (free_.empty()) return {};
    std::string b = std::move(free_.back());
    free_.pop_back();
    return b;
  }
  void give(std::string b) {
    b.clear();
    std::lock_guard lock(m_);
    if (free_.size() < keep_) free_.push_back(std::move(b));
  }

 private:
  std::mutex m_;
  std::vector<std::string> free_;
  std::size_t keep_;
  std::size_t most_;
  std::atomic<std::size_t> queued_{0};
  std::atomic<bool> waiting_{false};
};

// The writers still at work, for the call to wait on before it returns: a
// partial file is closed, and its last bytes are in it, before the claim on
// its destination ends.
class Writers {
 public:
  void begin() {
    std::lock_guard lock(m_);
    ++busy_;
  }
  void end() {
    std::lock_guard lock(m_);
    if (--busy_ == 0) idle_.notify_all();
  }
  void wait_idle() {
    std::unique_lock lock(m_);
    idle_.wait(lock, [&] { return busy_ == 0; });
  }

 private:
  std::mutex m_;
  std::condition_variable idle_;
  std::size_t busy_ = 0;
};

// One attempt's file work, in the order the receiving thread asks for it,
// on the blocking pool: opening the partial file, writing blocks, removing
// it, and at the end closing it and, for a whole body, checking it and
// moving it into place. Written bytes are counted on the task. The end's
// outcome is posted as the item's letter.
class PartWriter : public std::enable_shared_from_this<PartWriter> {
 public:
  struct Target {
    fs::path part;
    fs::path dest;
    std::optional<std::uint64_t> size;
    std::optional<std::string> sha1;
  };
  struct Context {
    Runtime& runtime;
    TaskHandle task;
    std::shared_ptr<Mailbox> box;
    std::shared_ptr<Blocks> blocks;
    std::shared_ptr<Writers> writers;
  };

  PartWriter(Context context, std::size_t item, Target target)
      : c_(std::move(context)), item_(item), target_(std::move(target)) {
    c_.writers->begin();
  }

  // The file is opened with the first block, or at the end: a small file
  // is then one job on the pool, not three.
  void open(bool append) { opening_ = append; }
  void write(std::string block) {
    queued_ += block.size();
    c_.blocks->queued(block.size());
    push({Op::Write, false, std::move(block), false});
  }
  void drop_part() {
    opening_.reset();
    push({Op::Drop, false, {}, false});
  }
  // The attempt's last step: with `finish` the body is whole, to be checked
  // and moved into place.
  void end(bool finish) { push({Op::End, false, {}, finish}); }

  // Asked by a transfer before it takes more: true when this file's queue,
  // or the call's, is full; the loop is then nudged once there is room.
  bool full() {
    wants_room_ = true;
    if (c_.blocks->over()) c_.blocks->wait_for_room();
    if (has_room()) {
      wants_room_ = false;
      return false;
    }
    return true;
  }
  bool has_room() const { return queued_ < kQueuedBlocks * kBlock && !c_.blocks->over(); }
  // A write failed: the transfer may stop, the error comes with the end.
  bool broken() const { return broken_; }
  // Bytes this attempt wrote and counted; final once the end is posted.
  std::uint64_t written() const { return written_; }

 private:
  struct Op {
    enum Kind { Open, Write, Drop, End } kind;
    bool append;
    std::string bytes;
    bool finish;
  };

  // Runs the queue if no job does; posts a failure for the end if the pool
  // drops the job unrun.
  struct Drain {
    std::shared_ptr<PartWriter> w;
    bool ran = false;
    void operator()() {
      ran = true;
      w->drain(false);
    }
    ~Drain() {
      if (!ran && w) w->drain(true);
    }
  };

  void push(Op op) {
    {
      std::lock_guard lock(m_);
      if (opening_) ops_.push_back({Op::Open, *std::exchange(opening_, std::nullopt), {}, false});
      ops_.push_back(std::move(op));
      if (draining_) return;
      draining_ = true;
    }
    auto job = std::make_shared<Drain>();
    job->w = shared_from_this();
    c_.runtime.spawn_blocking([job] { (*job)(); });
  }

  void drain(bool abandoned) {
    for (;;) {
      Op op;
      {
        std::lock_guard lock(m_);
        if (ops_.empty()) {
          draining_ = false;
          return;
        }
        op = std::move(ops_.front());
        ops_.pop_front();
      }
      if (abandoned && !error_) error_ = stopped_runtime();
      run(op);
    }
  }

  void run(Op& op) {
    try {
      switch (op.kind) {
        case Op::Open:
          return run_open(op.append);
        case Op::Write:
          return run_write(std::move(op.bytes));
        case Op::Drop:
          file_.reset();
          (void)remove_entry(target_.part);
          return;
        case Op::End:
          return run_end(op.finish);
      }
    } catch (const std::exception& e) {
      failed(Error::msg(std::string("blocking job failed: ") + e.what()));
    } catch (...) {
      failed(Error::msg("blocking job failed"));
    }
    if (op.kind == Op::End && !ended_) post_end(fail(*error_));
  }

  void post_end(Result<Outcome> outcome) {
    ended_ = true;
    c_.box->post(item_, std::move(outcome));
    c_.writers->end();
  }

  void failed(Error e) {
    if (!error_) error_ = std::move(e);
    broken_ = true;
  }

  void run_open(bool append) {
    if (error_) return;
    // Close-on-exec (the platform's opens): a program started meanwhile
    // would otherwise hold the file open for writing for its whole run, and
    // a file so held cannot be started (a runtime's java once in place).
    auto opened = append ? open_for_append(target_.part) : create_or_truncate(target_.part);
    if (!opened) return failed(std::move(opened.error()));
    file_ = std::make_unique<FileHandle>(std::move(*opened));
    // What was there before is not seen here; the file is hashed whole.
    if (!append && target_.sha1) digest_.emplace();
  }

  void run_write(std::string bytes) {
    const std::size_t n = bytes.size();
    if (!error_ && file_) {
      if (Status w = file_->write_all(bytes); !w) {
        failed(std::move(w.error()));
      } else {
        if (digest_) digest_->update(bytes);
        add_task_bytes(c_.task, n);
        written_ += n;
      }
    }
    c_.blocks->give(std::move(bytes));
    queued_ -= n;
    const bool others_wait = c_.blocks->written(n);
    if (wants_room_.exchange(false) || others_wait) c_.box->nudge();
  }

  void run_end(bool finish) {
    Status closed = ok();
    if (file_) {
      closed = file_->close();
      file_.reset();
    }
    if (!closed && !error_) error_ = std::move(closed.error());
    Result<Outcome> outcome = Outcome{};
    if (error_) {
      outcome = fail(*error_);
    } else if (finish) {
      std::optional<std::string> digest;
      if (digest_) digest = digest_->hex();
      if (Status placed = finish_part(target_.part, target_.dest, target_.size, target_.sha1,
                                      std::move(digest));
          !placed)
        outcome = fail(std::move(placed.error()));
      else
        outcome = Outcome{true, 0};
    }
    post_end(std::move(outcome));
  }

  Context c_;
  std::size_t item_;
  Target target_;
  std::mutex m_;
  std::deque<Op> ops_;
  bool draining_ = false;
  std::atomic<std::size_t> queued_{0};
  std::atomic<bool> wants_room_{false};
  std::atomic<bool> broken_{false};
  std::atomic<std::uint64_t> written_{0};
  std::optional<bool> opening_;  // the open not yet asked for: append or not
  // Touched only by the job that drains the queue.
  std::unique_ptr<FileHandle> file_;
  std::optional<Sha1> digest_;
  std::optional<Error> error_;
  bool ended_ = false;
};

// --- Content-Range ---------------------------------------------------------------

std::optional<std::uint64_t> parse_number(std::string_view s) {
  std::uint64_t v = 0;
  auto [p, e] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (e != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// "bytes 1000-1999/2000" → 1000.
std::optional<std::uint64_t> range_start(const std::optional<std::string>& header) {
  if (!header || !header->starts_with("bytes ")) return std::nullopt;
  std::string_view rest = std::string_view(*header).substr(6);
  auto dash = rest.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  return parse_number(rest.substr(0, dash));
}

// "bytes */2000" → 2000.
std::optional<std::uint64_t> unsatisfied_length(const std::optional<std::string>& header) {
  if (!header || !header->starts_with("bytes */")) return std::nullopt;
  return parse_number(std::string_view(*header).substr(8));
}

// --- the call ------------------------------------------------------------------

// Larger reads than the library's 16 KiB mean fewer calls per body; this
// roughly doubled loopback throughput.
constexpr std::size_t kReceiveBuffer = 128 * 1024;
// Items taken on per request: waiting for another call's claim, or
// finishing after theirs.
constexpr std::size_t kLookahead = 4;

// The key a destination is claimed under: the same file, however its path
// is spelled.
std::string claim_key(const fs::path& dest) {
  if (dest.is_absolute()) return dest.lexically_normal().native();
  auto absolute = absolute_path(dest);
  return (absolute ? absolute->lexically_normal() : dest.lexically_normal()).native();
}

// The server most of the items come from, whose connection the call takes on.
std::string main_origin(const std::vector<DownloadItem>& items) {
  std::map<std::string, std::size_t> counts;
  for (const auto& item : items) {
    std::string_view url = item.url;
    auto host = url.find("://");
    auto end = url.find_first_of("/?#", host == std::string_view::npos ? 0 : host + 3);
    ++counts[std::string(url.substr(0, end))];
  }
  auto most = std::max_element(counts.begin(), counts.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; });
  return most == counts.end() ? std::string() : url_origin(most->first);
}

// Receive loops of one call, each on a thread of its own with its share of
// the requests and connections of its own. Over plain HTTP every transfer
// needs a connection anyway, and on a loaded machine one thread receiving
// for all was what held a loopback install back (docs/benchmarks.md). Over
// TLS one loop keeps HTTP/2's single connection and lets each further
// connection of an HTTP/1.1 server resume the first one's session.
constexpr std::size_t kRequestsPerLoop = 4;
constexpr std::size_t kMostLoops = 4;

std::size_t receive_loops(const std::string& origin, std::size_t limit) {
  if (!origin.starts_with("http://")) return 1;
  const std::size_t cores = std::max(2u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(limit / kRequestsPerLoop, 1,
                                 std::min<std::size_t>(kMostLoops, cores / 2));
}

enum class Phase {
  Claiming,      // waiting for a request, or for another call that holds the destination
  Preparing,     // looking again at the destination, making its folder
  Ready,         // prepared, waiting for a request to end or a TLS server's first answer
  Transferring,  // the request and its body
  Ending,        // the writer closes, checks and moves the file
  Pausing,       // between attempts
  Done,
};

struct Item {
  DownloadItem d;
  fs::path dest;
  fs::path part;
  Phase phase = Phase::Claiming;
  std::uint32_t failures = 0;
  std::optional<KeyedLocks::Hold> claim;
  bool refused = false;  // another call held the destination at the last try
  Clock::time_point resume_at;
  // The attempt in progress.
  std::uint64_t existing = 0;
  // What the attempt added to bytesDone: the existing bytes when counted,
  // the written ones too once its writer has ended.
  std::uint64_t counted = 0;
  std::uint64_t in_part = 0;  // bytes the partial file will hold
  std::shared_ptr<PartWriter> writer;
  std::string block;
  Clock::time_point block_since;
  bool opened = false;
  bool paused = false;
  // One of the `limit` requests: from the first request until a body that
  // looks whole has ended, pauses and retries included.
  bool has_slot = false;
  bool began = false;  // its first request went out
  bool complete_416 = false;
  std::string pioneer;  // the origin whose first answer this transfer brings
  std::optional<Error> attempt_error;
  TransferSet::Id transfer = 0;
};

// What the receive loops of one call share: the list, whose items each loop
// takes on in turn, and the call's end.
struct Shared {
  std::vector<Item> items;  // each touched only by the loop that took it on
  std::string origin;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
  std::vector<std::shared_ptr<Mailbox>> boxes;  // set before the loops start
  std::mutex m;
  std::optional<Error> error;

  // The first failure ends the call: the other loops are woken to stop.
  void stop(Error e) {
    {
      std::lock_guard lock(m);
      if (!error) error = std::move(e);
    }
    stopped = true;
    for (auto& box : boxes) box->nudge();
  }
};

class Download {
 public:
  Download(const Downloader& with, const TaskHandle& task, Shared& shared, std::size_t limit,
           std::size_t loops, bool verify)
      : runtime_(*with.runtime),
        task_(task),
        verify_(verify),
        limit_(limit),
        client_(with.client),
        claims_(*with.claims),
        shared_(shared),
        items_(shared.items),
        origin_(shared.origin),
        set_(client_->bulk_set(
            origin_, std::max<std::size_t>(limit_, client_->config().idle_connections_per_host),
            kReceiveBuffer)),
        box_(std::make_shared<Mailbox>()),
        blocks_(std::make_shared<Blocks>(limit_ * (kQueuedBlocks + 1), kQueuedTotal / loops)),
        writers_(std::make_shared<Writers>()) {
    box_->wake = set_.get();
  }

  const std::shared_ptr<Mailbox>& box() const { return box_; }

  // Looks at the cancel flag on every pass, at least every kCancelCheck.
  // Whatever ends the call, the transfers still in flight are dropped, each
  // partial file gets what was received and is closed (so kept for a later
  // call to resume), and the connections go back to the client.
  Status run() {
    Status result = drive();
    settle();
    return result;
  }

 private:
  Status drive() {
    for (;;) {
      if (is_task_cancelled(task_)) return fail(Error::cancelled());
      if (shared_.stopped) return ok();
      // Items are taken on as requests come free: an item whose file is
      // still being finished holds none, nor one whose destination another
      // call holds. No more are taken on than can start, so that the other
      // loops take on the rest.
      std::size_t waiting = std::count_if(active_.begin(), active_.end(), [&](std::size_t i) {
        return !items_[i].began && !items_[i].refused;
      });
      while (active_.size() < kLookahead * limit_ && waiting + slots_used_ < limit_ &&
             !exhausted_) {
        std::size_t i = shared_.next.fetch_add(1);
        if (i < items_.size()) {
          active_.push_back(i);
          ++waiting;
        } else {
          exhausted_ = true;
        }
      }
      TRY(tend_active());
      std::erase_if(active_, [&](std::size_t i) { return items_[i].phase == Phase::Done; });
      if (active_.empty()) {
        if (exhausted_) return ok();
        continue;
      }
      for (auto& done : set_->poll(wait_time())) {
        auto it = by_transfer_.find(done.id);
        if (it == by_transfer_.end()) continue;
        std::size_t i = it->second;
        by_transfer_.erase(it);
        transfer_ended(i, std::move(done.result));
      }
      for (auto& letter : box_->take()) TRY(job_ended(letter.item, std::move(letter.result)));
    }
  }

  // What waits on time or on others: claims, pauses, blocks, paused
  // transfers and transfers held for a server's first answer.
  Status tend_active() {
    auto now = Clock::now();
    // Items make their first requests in list order.
    bool earlier_waiting = false;
    for (std::size_t k = 0; k < active_.size(); ++k) {
      std::size_t i = active_[k];
      Item& it = items_[i];
      switch (it.phase) {
        case Phase::Claiming:
          // Claimed only once a request is free for it: a claim held ahead
          // would keep another call waiting on a file this one has not begun.
          if (slots_used_ < limit_ && !earlier_waiting) {
            TRY(claim(i));
            if (it.phase == Phase::Ready) start_transfer(i);
          }
          if (it.phase == Phase::Ready || it.phase == Phase::Preparing)
            earlier_waiting = earlier_waiting || !it.began;
          break;
        case Phase::Pausing:
          if (now >= it.resume_at) TRY(prepare(i));
          break;
        case Phase::Preparing:
          earlier_waiting = earlier_waiting || !it.began;
          break;
        case Phase::Ready:
          if (it.has_slot || !earlier_waiting) start_transfer(i);
          earlier_waiting = earlier_waiting || !it.began;
          break;
        case Phase::Transferring:
          if (!it.block.empty() && now - it.block_since >= kBlockAge) hand_block(it);
          if (it.paused && it.writer->has_room()) {
            it.paused = false;
            set_->resume(it.transfer);
          }
          break;
        default:
          break;
      }
    }
    return ok();
  }

  // Drops what is in flight and waits for the writers, which then hold
  // every byte received; nothing of the call runs after this.
  void settle() {
    {
      // Jobs still out (a look at a destination) post into the void now:
      // the set goes back to the client below.
      std::lock_guard lock(box_->m);
      box_->wake = nullptr;
    }
    for (auto& [id, i] : by_transfer_) {
      set_->remove(id);
      Item& it = items_[i];
      if (!it.block.empty()) hand_block(it);
      it.writer->end(false);
    }
    by_transfer_.clear();
    writers_->wait_idle();
    for (std::size_t i : active_) items_[i].claim.reset();
    client_->give_back(std::move(set_), origin_);
  }

  milliseconds wait_time() const {
    milliseconds wait = kCancelCheck;
    auto now = Clock::now();
    auto until = [&](Clock::time_point t) {
      wait = std::min(wait, std::max(milliseconds(0), std::chrono::ceil<milliseconds>(t - now)));
    };
    for (std::size_t i : active_) {
      const Item& it = items_[i];
      if (it.phase == Phase::Claiming && it.refused) wait = std::min(wait, milliseconds(20));
      if (it.phase == Phase::Pausing) until(it.resume_at);
      if (it.phase == Phase::Transferring && !it.block.empty()) until(it.block_since + kBlockAge);
    }
    return wait;
  }

  Status claim(std::size_t i) {
    Item& it = items_[i];
    auto hold = claims_.try_hold(claim_key(it.dest));
    it.refused = !hold;
    if (!hold) return ok();
    it.claim.emplace(std::move(*hold));
    return prepare(i);
  }

  // Begins an attempt: the folder, and the partial file's length. Before the
  // first, the destination is looked at again, with the claim held: another
  // call may have placed it since this one's check, and a second copy renamed
  // over it could pull a file from under its caller (a runtime's java,
  // already made executable and started). These are a few calls on folder
  // entries, far cheaper than a trip through the pool under load; only a
  // file that must be hashed to be judged goes there.
  Status prepare(std::size_t i) {
    Item& it = items_[i];
    if (it.failures == 0) {
      const std::string_view path = it.d.path;
      if (!wrong_size(it.d, file_sizes({&path, 1}).front())) {
        if (!verify_ || !it.d.sha1) return placed_meanwhile(it);
        look_off_loop(i);
        return ok();
      }
    }
    if (Status made = make_parent(it.dest); !made)
      return attempt_failed(i, std::move(made.error()));
    it.existing = file_length(it.part).value_or(0);
    it.phase = Phase::Ready;
    return ok();
  }

  void look_off_loop(std::size_t i) {
    Item& it = items_[i];
    it.phase = Phase::Preparing;
    run_off_loop(runtime_, box_, i,
                 [d = it.d, dest = it.dest, part = it.part, verify = verify_]() -> Result<Outcome> {
                   if (!needs_download(d, verify)) return Outcome{true, 0};
                   if (dest.has_parent_path()) TRY(make_dirs(dest.parent_path()));
                   return Outcome{false, file_length(part).value_or(0)};
                 });
  }

  Status placed_meanwhile(Item& it) {
    if (it.d.size) add_task_bytes(task_, *it.d.size);
    item_done(it);
    return ok();
  }

  // Folders made once per call: thousands of asset objects share 256.
  Status make_parent(const fs::path& dest) {
    if (!dest.has_parent_path()) return ok();
    fs::path parent = dest.parent_path();
    if (made_dirs_.contains(parent.native())) return ok();
    TRY(make_dirs(parent));
    made_dirs_.insert(parent.native());
    return ok();
  }

  // Against a TLS server not heard from yet, one transfer goes first and the
  // others wait for its answer: connections opened before its handshake
  // ended would each make a full handshake of their own rather than resume
  // its session.
  bool held_for_first_answer(Item& it) {
    if (!it.d.url.starts_with("https://")) return false;
    std::string origin = url_origin(it.d.url);
    if (set_->has_heard_from(origin)) return false;
    if (!pioneers_.insert(origin).second) return true;
    it.pioneer = std::move(origin);
    return false;
  }

  void answered(Item& it) {
    if (it.pioneer.empty()) return;
    pioneers_.erase(it.pioneer);
    it.pioneer.clear();
  }

  void start_transfer(std::size_t i) {
    Item& it = items_[i];
    if ((!it.has_slot && slots_used_ >= limit_) || held_for_first_answer(it)) {
      it.phase = Phase::Ready;
      return;
    }
    if (!it.has_slot) {
      it.has_slot = true;
      ++slots_used_;
    }
    it.began = true;
    it.phase = Phase::Transferring;
    it.counted = 0;
    it.in_part = 0;
    it.opened = false;
    it.paused = false;
    it.complete_416 = false;
    it.attempt_error.reset();
    it.writer =
        std::make_shared<PartWriter>(PartWriter::Context{runtime_, task_, box_, blocks_, writers_},
                                     i, PartWriter::Target{it.part, it.dest, it.d.size, it.d.sha1});

    auto req = HttpRequest::get(it.d.url).cancelled_by(&task_.task->cancelled);
    if (it.existing > 0) req.header("Range", fmt::format("bytes={}-", it.existing));
    StreamHandlers h;
    h.on_head = [this, i](const HttpHead& head) { return on_head(items_[i], head); };
    h.on_chunk = [this, i](std::string_view chunk) { return on_chunk(items_[i], chunk); };
    h.hold_back = [this, i] {
      Item& held = items_[i];
      held.paused = held.writer->full();
      return held.paused;
    };
    it.transfer = set_->add(req, std::move(h));
    by_transfer_[it.transfer] = i;
  }

  void count_existing(Item& it) {
    add_task_bytes(task_, it.existing);
    it.counted = it.existing;
  }

  void open_part(Item& it, bool append) {
    it.writer->open(append);
    it.opened = true;
    it.in_part = append ? it.existing : 0;
  }

  void hand_block(Item& it) { it.writer->write(std::exchange(it.block, std::string())); }

  static bool past_size(const Item& it, std::uint64_t held, std::uint64_t more) {
    return it.d.size && (held > *it.d.size || more > *it.d.size - held);
  }

  // A body that will not fit the item's size is refused before it is
  // written: a server sending without end would otherwise fill the disk.
  bool announced_too_long(Item& it, const HttpHead& head, std::uint64_t before) {
    if (!head.content_length || !past_size(it, before, *head.content_length)) return false;
    it.writer->drop_part();
    it.attempt_error =
        Error::msg(fmt::format("server announced {} bytes, more than the expected {}",
                               before + *head.content_length, *it.d.size));
    return true;
  }

  // Decides from the final status what to do with the partial file.
  bool on_head(Item& it, const HttpHead& head) {
    answered(it);
    if (head.status == 416 && it.existing > 0) {
      // Only a partial file that is known to be whole may skip the body:
      // the server confirms its length, or the item's size or SHA-1 will.
      auto total = unsatisfied_length(head.header("Content-Range"));
      if ((total && *total == it.existing) || it.d.size || it.d.sha1) {
        count_existing(it);
        it.complete_416 = true;
        return false;
      }
      it.writer->drop_part();
      it.attempt_error = Error::msg(fmt::format("server returned {}", status_text(head.status)));
      return false;
    }
    if (head.status == 206) {
      // Appending anything but the bytes right after ours would corrupt the file.
      auto start = range_start(head.header("Content-Range"));
      if (!start || *start != it.existing) {
        if (it.existing > 0) it.writer->drop_part();
        it.attempt_error = Error::msg(
            fmt::format("server sent a range starting at byte {} instead of {}",
                        start ? fmt::format("{}", *start) : std::string("(none)"), it.existing));
        return false;
      }
      if (it.existing > 0) {
        if (announced_too_long(it, head, it.existing)) return false;
        open_part(it, true);
        count_existing(it);
        return true;
      }
    } else if (!head.success()) {
      if (it.existing > 0) it.writer->drop_part();
      it.attempt_error = Error::msg(fmt::format("server returned {}", status_text(head.status)));
      return false;
    }
    if (announced_too_long(it, head, 0)) return false;
    open_part(it, false);
    return true;
  }

  bool on_chunk(Item& it, std::string_view chunk) {
    if (it.writer->broken()) return false;  // its error comes with the end
    if (past_size(it, it.in_part, chunk.size())) {
      blocks_->give(std::exchange(it.block, std::string()));
      it.writer->drop_part();
      it.attempt_error =
          Error::msg(fmt::format("server sent more than the expected {} bytes", *it.d.size));
      return false;
    }
    if (it.block.empty()) {
      // Room for a whole block and the read that completes it, at once.
      if (it.block.capacity() < kBlock) it.block = blocks_->take();
      it.block.reserve(kBlock + kReceiveBuffer);
      it.block_since = Clock::now();
    }
    it.block.append(chunk);
    it.in_part += chunk.size();
    if (it.block.size() >= kBlock) hand_block(it);
    if (is_task_cancelled(task_)) {
      it.attempt_error = Error::cancelled();
      return false;
    }
    return true;
  }

  // What arrived goes to the partial file whatever the end: a cut body is
  // resumed by the next attempt.
  void transfer_ended(std::size_t i, Result<StreamEnd> result) {
    Item& it = items_[i];
    answered(it);
    bool finish = false;
    if (!it.attempt_error) {
      if (!result)
        it.attempt_error = std::move(result.error());
      else if (it.opened || it.complete_416)
        finish = true;
      else
        it.attempt_error = Error::msg("the download stopped unexpectedly");
    }
    if (!it.block.empty()) hand_block(it);
    it.writer->end(finish);
    it.phase = Phase::Ending;
    if (finish) release_slot(it);
  }

  void release_slot(Item& it) {
    if (!it.has_slot) return;
    it.has_slot = false;
    --slots_used_;
  }

  Status job_ended(std::size_t i, Result<Outcome> result) {
    Item& it = items_[i];
    if (it.phase == Phase::Preparing) {
      if (!result) return attempt_failed(i, std::move(result.error()));
      if (!result->in_place) {
        it.existing = result->existing;
        it.phase = Phase::Ready;
        return ok();
      }
      return placed_meanwhile(it);
    }
    // The writer's own failure (a write, the checks, the move) comes first:
    // the transfer stopped because of it.
    it.counted += it.writer->written();
    it.writer.reset();
    if (!result) return attempt_failed(i, std::move(result.error()));
    if (it.attempt_error) return attempt_failed(i, *std::move(it.attempt_error));
    item_done(it);
    return ok();
  }

  void item_done(Item& it) {
    release_slot(it);
    count_task_file(task_);
    it.claim.reset();
    it.phase = Phase::Done;
  }

  Status attempt_failed(std::size_t i, Error e) {
    Item& it = items_[i];
    if (e.is_cancelled()) return fail(std::move(e));
    take_back_task_bytes(task_, it.counted);
    it.counted = 0;
    ++it.failures;
    if (it.failures > 4) {
      return fail(Error::msg(fmt::format(
          "Couldn't download {} after several attempts ({}). Check your connection and try "
          "again.",
          path_text(it.dest.filename()), e.display())));
    }
    it.phase = Phase::Pausing;
    it.resume_at = Clock::now() + client_->config().download_retry_base * (1u << it.failures);
    return ok();
  }

  Runtime& runtime_;
  const TaskHandle& task_;
  bool verify_;
  std::size_t limit_;
  std::shared_ptr<HttpClient> client_;
  KeyedLocks& claims_;
  Shared& shared_;
  std::vector<Item>& items_;
  const std::string& origin_;
  std::vector<std::size_t> active_;
  bool exhausted_ = false;  // the list has no item left to take on
  std::map<TransferSet::Id, std::size_t> by_transfer_;
  std::size_t slots_used_ = 0;
  std::unordered_set<std::string> made_dirs_;
  std::set<std::string> pioneers_;  // TLS servers whose first answer is awaited
  std::unique_ptr<TransferSet> set_;
  std::shared_ptr<Mailbox> box_;
  std::shared_ptr<Blocks> blocks_;
  std::shared_ptr<Writers> writers_;
};

// The text with each run of separators made one: paths that compare equal
// differ in their text by nothing else.
std::string collapse_separators(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path)
    if (c != '/' || out.empty() || out.back() != '/') out.push_back(c);
  return out;
}

// Keeps the first item of each destination. Paths are compared by their text
// as path objects compare: a set of path objects for thousands of items cost
// more than looking at the files.
std::vector<DownloadItem> unique_destinations(std::vector<DownloadItem> items) {
  std::vector<char> first(items.size(), 0);
  {
    // The keys point into the items, which therefore move only afterwards.
    std::deque<std::string> collapsed;  // keys that differ from the item's own text
    std::unordered_set<std::string_view> seen;
    seen.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      std::string_view key = items[i].path;
      if (key.find("//") != std::string_view::npos)
        key = collapsed.emplace_back(collapse_separators(key));
      first[i] = seen.insert(key).second ? 1 : 0;
    }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!first[i]) continue;
    if (kept != i) items[kept] = std::move(items[i]);
    ++kept;
  }
  items.resize(kept);
  return items;
}

}  // namespace

std::vector<DownloadItem> files_needing_download(std::vector<DownloadItem> items, bool verify,
                                                 const std::atomic<bool>* cancel) {
  std::vector<std::string_view> paths;
  paths.reserve(items.size());
  for (const auto& item : items) paths.push_back(item.path);
  const auto sizes = file_sizes(paths);

  std::vector<char> keep(items.size(), 0);
  std::vector<std::size_t> to_hash;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (wrong_size(items[i], sizes[i])) {
      keep[i] = 1;
    } else if (verify && items[i].sha1) {
      keep[i] = 1;  // until its digest says otherwise, so a cancel keeps it
      to_hash.push_back(i);
    }
  }
  std::size_t workers =
      std::min<std::size_t>(std::max(2u, std::thread::hardware_concurrency()), to_hash.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t k; (k = next.fetch_add(1)) < to_hash.size();) {
      if (cancel && cancel->load()) return;
      keep[to_hash[k]] = wrong_digest(items[to_hash[k]]) ? 1 : 0;
    }
  };
  if (workers <= 1) {
    work();
  } else {
    std::vector<std::jthread> pool;
    for (std::size_t w = 1; w < workers; ++w) pool.emplace_back(work);
    work();
  }
  std::vector<DownloadItem> out;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (keep[i]) out.push_back(std::move(items[i]));
  return out;
}

Status download_files(const Downloader& with, const TaskHandle& task,
                      std::vector<DownloadItem> items, bool verify) {
  if (!with.client) return fail(Error::http("the HTTP client is not ready"));
  if (!with.claims) return fail(Error::msg("the download claims are not set"));
  items = unique_destinations(std::move(items));
  auto needed = TRY(with.runtime->run_blocking([&items, verify, &task] {
    return files_needing_download(std::move(items), verify, &task.task->cancelled);
  }));
  if (needed.empty()) return ok();

  std::uint64_t bytes = 0;
  bool sizes_known = true;
  for (const auto& item : needed) {
    if (item.size)
      bytes += *item.size;
    else
      sizes_known = false;
  }
  set_task_totals(task, needed.size(), sizes_known ? bytes : 0);

  Shared shared;
  shared.origin = main_origin(needed);
  shared.items.reserve(needed.size());
  for (auto& d : needed) {
    Item it;
    it.dest = d.path;
    it.part = part_path(it.dest);
    it.d = std::move(d);
    shared.items.push_back(std::move(it));
  }
  const std::size_t limit = std::max<std::size_t>(with.limit, 1);
  const std::size_t loops = receive_loops(shared.origin, limit);
  std::vector<std::unique_ptr<Download>> downloads;
  for (std::size_t k = 0; k < loops; ++k) {
    const std::size_t share = limit / loops + (k < limit % loops ? 1 : 0);
    downloads.push_back(std::make_unique<Download>(with, task, shared, share, loops, verify));
    shared.boxes.push_back(downloads.back()->box());
  }
  {
    std::vector<std::jthread> others;
    for (std::size_t k = 1; k < loops; ++k)
      others.emplace_back([&shared, &d = *downloads[k]] {
        if (Status s = d.run(); !s) shared.stop(std::move(s.error()));
      });
    if (Status s = downloads[0]->run(); !s) shared.stop(std::move(s.error()));
  }
  if (shared.error) return fail(*std::move(shared.error));
  return ok();
}

}  // namespace quarn
