#include "net/download.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_set>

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

// --- one writer per destination across the whole process ----------------------

// Two downloads of one file at once (two installs sharing libraries or a Java
// runtime) would write the same partial file. The second waits for the first
// and then looks again whether the file is still missing. A call also looks
// again when another call placed the file after this one's check found it
// wanting: fetched a second time, it would be renamed over a file the first
// caller may already use (a runtime's java, made executable and started).
class DestinationClaims {
 public:
  class Claim {
   public:
    Claim(DestinationClaims& owner, fs::path key) : owner_(owner), key_(std::move(key)) {}
    ~Claim() { owner_.release(key_); }

   private:
    DestinationClaims& owner_;
    fs::path key_;
  };

  // Held from a call's check of the disk to its end: the destinations whose
  // claims end meanwhile are remembered for it.
  class Look {
   public:
    Look(DestinationClaims& owner, std::uint64_t mark) : owner_(owner), mark_(mark) {}
    ~Look() { owner_.end_look(mark_); }
    Look(const Look&) = delete;
    Look& operator=(const Look&) = delete;
    std::uint64_t mark() const { return mark_; }

   private:
    DestinationClaims& owner_;
    std::uint64_t mark_;
  };

  struct Claimed {
    std::shared_ptr<Claim> claim;  // null: another call holds the destination
    bool released_since_look = false;
  };

  static DestinationClaims& instance() {
    static DestinationClaims claims;
    return claims;
  }

  std::unique_ptr<Look> begin_look() {
    std::lock_guard lock(m_);
    looks_.insert(releases_);
    return std::make_unique<Look>(*this, releases_);
  }

  Claimed try_claim(const fs::path& dest, const Look& look) {
    auto absolute = absolute_path(dest);
    fs::path key = absolute ? absolute->lexically_normal() : dest.lexically_normal();
    std::lock_guard lock(m_);
    if (!busy_.insert(key).second) return {};
    auto released = released_.find(key);
    const bool since = released != released_.end() && released->second > look.mark();
    return {std::make_shared<Claim>(*this, std::move(key)), since};
  }

 private:
  void release(const fs::path& key) {
    std::lock_guard lock(m_);
    busy_.erase(key);
    if (!looks_.empty()) released_[key] = ++releases_;
  }
  void end_look(std::uint64_t mark) {
    std::lock_guard lock(m_);
    looks_.erase(looks_.find(mark));
    // What ended before every remaining look began concerns none of them.
    const std::uint64_t oldest = looks_.empty() ? releases_ : *looks_.begin();
    std::erase_if(released_, [&](const auto& r) { return r.second <= oldest; });
  }
  std::mutex m_;
  std::set<fs::path> busy_;
  std::map<fs::path, std::uint64_t> released_;  // destination → when its last claim ended
  std::multiset<std::uint64_t> looks_;          // the release count each open look began at
  std::uint64_t releases_ = 0;
};

using Claim = std::shared_ptr<DestinationClaims::Claim>;

// --- work handed to the blocking pool ------------------------------------------

// Results of blocking jobs come back here; the loop is woken for each.
struct Mailbox {
  struct Letter {
    std::size_t item;
    Result<bool> result;  // finish: true; recheck: whether a download is still needed
  };
  std::mutex m;
  std::vector<Letter> letters;
  TransferSet* wake = nullptr;  // cleared when the call ends

  void post(std::size_t item, Result<bool> r) {
    std::lock_guard lock(m);
    letters.push_back({item, std::move(r)});
    if (wake) wake->wakeup();
  }
  std::vector<Letter> take() {
    std::lock_guard lock(m);
    return std::exchange(letters, {});
  }
};

// Posts exactly once: the job's result, or a failure if the pool drops the
// job without running it.
struct Ticket {
  Ticket(std::shared_ptr<Mailbox> b, std::size_t i) : box(std::move(b)), item(i) {}
  Ticket(const Ticket&) = delete;
  Ticket& operator=(const Ticket&) = delete;
  std::shared_ptr<Mailbox> box;
  std::size_t item;
  bool posted = false;
  void post(Result<bool> r) {
    posted = true;
    box->post(item, std::move(r));
  }
  ~Ticket() {
    if (!posted) box->post(item, fail(Error::msg("blocking job failed: the runtime has stopped")));
  }
};

template <class F>
void run_off_loop(Runtime& runtime, std::shared_ptr<Mailbox> box, std::size_t item, F job) {
  auto ticket = std::make_shared<Ticket>(std::move(box), item);
  runtime.spawn_blocking([ticket, job = std::move(job)]() mutable {
    try {
      ticket->post(job());
    } catch (const std::exception& e) {
      ticket->post(fail(Error::msg(std::string("blocking job failed: ") + e.what())));
    } catch (...) {
      ticket->post(fail(Error::msg("blocking job failed")));
    }
  });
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

// Measures, checks and moves a complete partial file onto its destination.
Result<bool> finish_part(const fs::path& part, const fs::path& dest,
                         std::optional<std::uint64_t> size,
                         const std::optional<std::string>& sha1) {
  const std::uint64_t length = TRY(file_size_of(part));
  if (size && length != *size) {
    (void)remove_entry(part);
    return fail(
        Error::msg(fmt::format("size mismatch (expected {} bytes, got {})", *size, length)));
  }
  if (sha1) {
    auto digest = TRY(sha1_file(part));
    if (!same_digest(digest, *sha1)) {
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
  TRY(rename_replacing(part, dest));
  return true;
}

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

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Larger reads than the library's 16 KiB mean fewer writes per file; this
// roughly doubled loopback throughput.
constexpr std::size_t kReceiveBuffer = 128 * 1024;

enum class Phase { Claiming, Rechecking, Transferring, Finishing, Pausing, Done };

struct Item {
  DownloadItem d;
  fs::path dest;
  fs::path part;
  Phase phase = Phase::Claiming;
  std::uint32_t failures = 0;
  Claim claim;
  bool waited = false;
  Clock::time_point resume_at;
  // The attempt in progress.
  std::uint64_t existing = 0;
  std::uint64_t counted = 0;
  std::uint64_t in_part = 0;  // bytes the open partial file holds
  File file;
  bool complete_416 = false;
  std::optional<Error> attempt_error;
  TransferSet::Id transfer = 0;
};

class Download {
 public:
  Download(const Downloader& with, const TaskHandle& task, std::vector<DownloadItem> items,
           bool verify, const DestinationClaims::Look& look)
      : runtime_(*with.runtime),
        task_(task),
        verify_(verify),
        limit_(std::max<std::size_t>(with.limit, 1)),
        client_(with.client),
        set_(*client_, std::max<std::size_t>(limit_, client_->config().idle_connections_per_host),
             kReceiveBuffer),
        box_(std::make_shared<Mailbox>()),
        look_(look) {
    box_->wake = &set_;
    items_.reserve(items.size());
    for (auto& d : items) {
      Item it;
      it.dest = d.path;
      it.part = part_path(it.dest);
      it.d = std::move(d);
      items_.push_back(std::move(it));
    }
  }

  ~Download() {
    std::lock_guard lock(box_->m);
    box_->wake = nullptr;
  }

  // Looks at the cancel flag on every pass, at least every kCancelCheck:
  // returning drops every transfer in flight, each partial file closed (so
  // flushed) and kept for a later call to resume.
  Status run() {
    std::size_t next = 0;
    std::size_t finished = 0;
    while (finished < items_.size()) {
      if (is_task_cancelled(task_)) return fail(Error::cancelled());
      while (active_.size() < limit_ && next < items_.size()) {
        std::size_t i = next++;
        active_.push_back(i);
        TRY(claim(i));
      }
      for (auto& done : set_.poll(wait_time())) {
        auto it = by_transfer_.find(done.id);
        if (it == by_transfer_.end()) continue;
        std::size_t i = it->second;
        by_transfer_.erase(it);
        TRY(transfer_ended(i, std::move(done.result)));
      }
      for (auto& letter : box_->take()) TRY(job_ended(letter.item, std::move(letter.result)));
      auto now = Clock::now();
      for (std::size_t k = 0; k < active_.size(); ++k) {
        std::size_t i = active_[k];
        Item& it = items_[i];
        if (it.phase == Phase::Claiming) {
          TRY(claim(i));
        } else if (it.phase == Phase::Pausing && now >= it.resume_at) {
          TRY(start_attempt(i));
        }
      }
      std::size_t before = active_.size();
      std::erase_if(active_, [&](std::size_t i) { return items_[i].phase == Phase::Done; });
      finished += before - active_.size();
    }
    return ok();
  }

 private:
  milliseconds wait_time() const {
    milliseconds wait = kCancelCheck;
    auto now = Clock::now();
    for (std::size_t i : active_) {
      const Item& it = items_[i];
      if (it.phase == Phase::Claiming) wait = std::min(wait, milliseconds(20));
      if (it.phase == Phase::Pausing)
        wait = std::min(
            wait, std::max(milliseconds(0), std::chrono::ceil<milliseconds>(it.resume_at - now)));
    }
    return wait;
  }

  Status claim(std::size_t i) {
    Item& it = items_[i];
    auto claimed = DestinationClaims::instance().try_claim(it.dest, look_);
    it.claim = std::move(claimed.claim);
    if (!it.claim) {
      it.waited = true;
      return ok();
    }
    if (!it.waited && !claimed.released_since_look) return start_attempt(i);
    // Someone else had the file; it may be in place by now.
    it.phase = Phase::Rechecking;
    run_off_loop(runtime_, box_, i, [d = it.d, verify = verify_]() -> Result<bool> {
      return needs_download(d, verify);
    });
    return ok();
  }

  // Begins one attempt; a failure before the request counts as a failed attempt.
  Status start_attempt(std::size_t i) {
    Item& it = items_[i];
    it.phase = Phase::Transferring;
    it.existing = 0;
    it.counted = 0;
    it.complete_416 = false;
    it.attempt_error.reset();
    it.file.reset();
    if (it.dest.has_parent_path())
      if (Status made = make_dirs(it.dest.parent_path()); !made)
        return attempt_failed(i, made.error());
    it.existing = file_length(it.part).value_or(0);

    auto req = HttpRequest::get(it.d.url).cancelled_by(&task_.task->cancelled);
    if (it.existing > 0) req.header("Range", fmt::format("bytes={}-", it.existing));
    StreamHandlers h;
    h.on_head = [this, i](const HttpHead& head) { return on_head(items_[i], head); };
    h.on_chunk = [this, i](std::string_view chunk) { return on_chunk(items_[i], chunk); };
    it.transfer = set_.add(req, std::move(h));
    by_transfer_[it.transfer] = i;
    return ok();
  }

  void count_existing(Item& it) {
    add_task_bytes(task_, it.existing);
    it.counted += it.existing;
  }

  void drop_part(const Item& it) { (void)remove_entry(it.part); }

  bool open_part(Item& it, bool append) {
    // Close-on-exec: a program started meanwhile would otherwise hold the
    // file open for writing for its whole run, and a file so held cannot be
    // started (a runtime's java once renamed into place).
    it.file.reset(std::fopen(it.part.c_str(), append ? "abe" : "wbe"));
    if (!it.file) it.attempt_error = Error::from_errno(errno);
    it.in_part = append ? it.existing : 0;
    return static_cast<bool>(it.file);
  }

  static bool past_size(const Item& it, std::uint64_t held, std::uint64_t more) {
    return it.d.size && (held > *it.d.size || more > *it.d.size - held);
  }

  // A body that will not fit the item's size is refused before it is
  // written: a server sending without end would otherwise fill the disk, and
  // the partial file is kept for resuming.
  bool announced_too_long(Item& it, const HttpHead& head, std::uint64_t before) {
    if (!head.content_length || !past_size(it, before, *head.content_length)) return false;
    drop_part(it);
    it.attempt_error =
        Error::msg(fmt::format("server announced {} bytes, more than the expected {}",
                               before + *head.content_length, *it.d.size));
    return true;
  }

  // Decides from the final status what to do with the partial file.
  bool on_head(Item& it, const HttpHead& head) {
    if (head.status == 416 && it.existing > 0) {
      // Only a partial file that is known to be whole may skip the body:
      // the server confirms its length, or the item's size or SHA-1 will.
      auto total = unsatisfied_length(head.header("Content-Range"));
      if ((total && *total == it.existing) || it.d.size || it.d.sha1) {
        count_existing(it);
        it.complete_416 = true;
        return false;
      }
      drop_part(it);
      it.attempt_error = Error::msg(fmt::format("server returned {}", status_text(head.status)));
      return false;
    }
    if (head.status == 206) {
      // Appending anything but the bytes right after ours would corrupt the file.
      auto start = range_start(head.header("Content-Range"));
      if (!start || *start != it.existing) {
        if (it.existing > 0) drop_part(it);
        it.attempt_error = Error::msg(
            fmt::format("server sent a range starting at byte {} instead of {}",
                        start ? fmt::format("{}", *start) : std::string("(none)"), it.existing));
        return false;
      }
      if (it.existing > 0) {
        if (announced_too_long(it, head, it.existing) || !open_part(it, true)) return false;
        count_existing(it);
        return true;
      }
      return !announced_too_long(it, head, 0) && open_part(it, false);
    }
    if (head.success()) return !announced_too_long(it, head, 0) && open_part(it, false);
    if (it.existing > 0) drop_part(it);
    it.attempt_error = Error::msg(fmt::format("server returned {}", status_text(head.status)));
    return false;
  }

  bool on_chunk(Item& it, std::string_view chunk) {
    if (past_size(it, it.in_part, chunk.size())) {
      it.file.reset();
      drop_part(it);
      it.attempt_error =
          Error::msg(fmt::format("server sent more than the expected {} bytes", *it.d.size));
      return false;
    }
    if (std::fwrite(chunk.data(), 1, chunk.size(), it.file.get()) != chunk.size()) {
      it.attempt_error = Error::from_errno(errno);
      return false;
    }
    add_task_bytes(task_, chunk.size());
    it.counted += chunk.size();
    it.in_part += chunk.size();
    if (is_task_cancelled(task_)) {
      it.attempt_error =
          std::fflush(it.file.get()) == 0 ? Error::cancelled() : Error::from_errno(errno);
      return false;
    }
    return true;
  }

  Status transfer_ended(std::size_t i, Result<StreamEnd> result) {
    Item& it = items_[i];
    if (it.attempt_error) {
      it.file.reset();
      return attempt_failed(i, *std::move(it.attempt_error));
    }
    if (!result) {
      it.file.reset();  // what arrived stays for the next attempt to resume
      return attempt_failed(i, std::move(result.error()));
    }
    if (it.file) {
      bool flushed = std::fflush(it.file.get()) == 0;
      int err = errno;
      bool closed = std::fclose(it.file.release()) == 0;
      if (!flushed || !closed) return attempt_failed(i, Error::from_errno(flushed ? errno : err));
    } else if (!it.complete_416) {
      return attempt_failed(i, Error::msg("the download stopped unexpectedly"));
    }
    it.phase = Phase::Finishing;
    run_off_loop(runtime_, box_, i,
                 [part = it.part, dest = it.dest, size = it.d.size, sha1 = it.d.sha1,
                  claim = it.claim]() { return finish_part(part, dest, size, sha1); });
    return ok();
  }

  Status job_ended(std::size_t i, Result<bool> result) {
    Item& it = items_[i];
    if (it.phase == Phase::Rechecking) {
      if (!result) return attempt_failed(i, std::move(result.error()));
      if (*result) return start_attempt(i);
      if (it.d.size) add_task_bytes(task_, *it.d.size);
      item_done(it);
      return ok();
    }
    if (!result) return attempt_failed(i, std::move(result.error()));
    item_done(it);
    return ok();
  }

  void item_done(Item& it) {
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
  std::vector<Item> items_;
  std::vector<std::size_t> active_;
  std::map<TransferSet::Id, std::size_t> by_transfer_;
  TransferSet set_;
  std::shared_ptr<Mailbox> box_;
  const DestinationClaims::Look& look_;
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
  items = unique_destinations(std::move(items));
  const auto look = DestinationClaims::instance().begin_look();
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

  Download download(with, task, std::move(needed), verify, *look);
  return download.run();
}

}  // namespace quarn
