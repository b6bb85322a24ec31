/*
 * Turns request descriptions into libcurl transfers and reports how each one ended. A single
 * request borrows a TransferSet kept for its origin, adds one transfer, polls until it ends and
 * hands the set back, so the next request can reuse the open connection; bulk callers borrow a set
 * and drive it themselves. During poll(), libcurl calls back into a Transfer, which passes the
 * head and then the body chunks to the caller's handlers and records why a transfer was stopped.
 * That record outranks libcurl's own result code when the end is reported. Sets share DNS answers
 * and TLS sessions through one locked share handle, which must outlive them.
 */
#include "net/http_client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <mutex>

#include "net/status_text.hpp"
#include "net/url_encode.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

using Clock = std::chrono::steady_clock;

// Whole seconds print as seconds, all else as milliseconds: 45000 gives "45 s", 1500 gives "1500
// ms".
std::string duration_text(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return fmt::format("{} s", d.count() / 1000);
  return fmt::format("{} ms", d.count());
}

// The setup result is kept beside the flag because call_once runs the setup a single time: a later
// create() must still learn that it failed.
std::once_flag curl_init_once;
CURLcode curl_init_code = CURLE_OK;

}  // namespace

std::string url_origin(std::string_view url) {
  auto scheme_end = url.find("://");
  std::size_t host_start = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
  auto host_end = url.find_first_of("/?#", host_start);
  return ascii_lower(url.substr(0, host_end));
}

// --- requests and responses ---------------------------------------------------

HttpRequest HttpRequest::make(std::string method, std::string url) {
  HttpRequest r;
  r.method = std::move(method);
  r.url = std::move(url);
  return r;
}

HttpRequest& HttpRequest::header(std::string name, std::string value) {
  headers.push_back({std::move(name), std::move(value)});
  return *this;
}

HttpRequest& HttpRequest::json(const json::Value& value) {
  json::Writer w;
  w.value(value);
  return json_text(w.take());
}

// Replaces whatever body and type an earlier json, json_text or form call set; the last one wins.
HttpRequest& HttpRequest::json_text(std::string text) {
  body = std::move(text);
  content_type = "application/json";
  return *this;
}

HttpRequest& HttpRequest::form(const std::vector<std::pair<std::string, std::string>>& fields) {
  body.clear();
  for (const auto& [k, v] : fields) {
    // A non-empty body means a field came before. This holds even after a pair of empty strings,
    // since its '=' is already there. Fields a=1 and b=2 give "a=1&b=2"; no fields at all leave an
    // empty body, which add() treats as no body.
    if (!body.empty()) body.push_back('&');
    body += form_encode(k);
    body.push_back('=');
    body += form_encode(v);
  }
  content_type = "application/x-www-form-urlencoded";
  return *this;
}

HttpRequest& HttpRequest::part(MultipartPart p) {
  multipart.push_back(std::move(p));
  return *this;
}

HttpRequest& HttpRequest::bearer(std::string token) {
  bearer_token = std::move(token);
  return *this;
}

HttpRequest& HttpRequest::only_https_redirects() {
  https_redirects_only = true;
  return *this;
}

HttpRequest& HttpRequest::cancelled_by(const CancelFlag* flag) {
  cancel = flag;
  return *this;
}

std::optional<std::string> HttpHead::header(std::string_view name) const {
  for (const auto& h : headers)
    if (ascii_iequals(h.name, name)) return h.value;
  return std::nullopt;
}

Result<json::Value> HttpResponse::json() const {
  auto v = json::parse_value(body);
  if (!v) return fail(body_decode_error(v.error().detail()));
  return v;
}

// Everything below 500 is called a client error, so callers should pass only statuses they have
// already judged to be errors.
std::string status_error_text(long status, std::string_view url) {
  const char* kind = status >= 500 ? "server" : "client";
  return fmt::format("HTTP status {} error ({}) for url ({})", kind, status_text(status), url);
}

Error body_decode_error(std::string_view reader_message) {
  return Error::http(fmt::format("error decoding response body: {}", reader_message));
}

namespace {

// A larger unit is used only when it divides exactly, so the text never rounds: 32 << 20 gives "32
// MiB", 1572864 gives "1536 KiB" and 1500 gives "1500 bytes".
std::string byte_count_text(std::uint64_t n) {
  if (n >= (1u << 20) && n % (1u << 20) == 0) return fmt::format("{} MiB", n >> 20);
  if (n >= (1u << 10) && n % (1u << 10) == 0) return fmt::format("{} KiB", n >> 10);
  return fmt::format("{} bytes", n);
}

}  // namespace

Error body_too_large_error(std::string_view url, std::uint64_t limit) {
  return Error::msg(
      fmt::format("The answer from {} is larger than {}.", url, byte_count_text(limit)));
}

bool BoundedBody::admit(const HttpHead& head) {
  // No declared length is no reason to refuse; append() still enforces the limit as the chunks
  // arrive.
  if (!head.content_length) return true;
  if (*head.content_length <= limit) {
    // Room for the whole body at once, up to a document's size: grown by
    // doubling, a large body held half as much again while it moved. The
    // length is only the server's word, so the room stays small whatever it
    // declares.
    text.reserve(std::min<std::uint64_t>(*head.content_length, std::uint64_t{32} << 20));
    return true;
  }
  error = body_too_large_error(url, limit);
  return false;
}

bool BoundedBody::append(std::string_view chunk) {
  // Text never grows past limit, so the subtraction can't wrap, whereas adding the two sizes could
  // overflow. With a limit of 10 and 8 bytes held, a chunk of 3 is refused whole (3 > 2) and the
  // text stays at 8 bytes.
  if (chunk.size() > limit - text.size()) {
    error = body_too_large_error(url, limit);
    return false;
  }
  text.append(chunk);
  return true;
}

// --- the client ---------------------------------------------------------------

// DNS answers and TLS sessions are shared by every transfer of the process.
// Connections are not: libcurl's shared connection cache is not safe across
// threads, so each TransferSet keeps its own and the client pools whole sets.
struct HttpClient::Share {
  CURLSH* handle = nullptr;
  // One mutex per kind of shared data, indexed by libcurl's own enum, so a DNS lookup doesn't wait
  // for a TLS session update.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  ~Share() {
    // Runs before the mutexes are destroyed, as members go after the destructor's body; libcurl
    // may still lock through them while it cleans up.
    if (handle) curl_share_cleanup(handle);
  }
  // The access mode is ignored: readers take the mutex exclusively too, which lets unlock() work
  // without knowing the mode.
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<Share*>(self)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<Share*>(self)->locks[data].unlock();
  }
};

Result<std::shared_ptr<HttpClient>> HttpClient::create(HttpConfig config) {
  std::call_once(curl_init_once, [] { curl_init_code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (curl_init_code != CURLE_OK)
    return fail(Error::http(
        fmt::format("HTTP client setup failed: {}", curl_easy_strerror(curl_init_code))));
  auto share = std::make_unique<Share>();
  share->handle = curl_share_init();
  if (!share->handle) return fail(Error::http("HTTP client setup failed: out of memory"));
  curl_share_setopt(share->handle, CURLSHOPT_LOCKFUNC, &Share::lock);
  curl_share_setopt(share->handle, CURLSHOPT_UNLOCKFUNC, &Share::unlock);
  // libcurl keeps this raw pointer. Moving the unique_ptr into the client later leaves the Share
  // at the same address, so it stays valid.
  curl_share_setopt(share->handle, CURLSHOPT_USERDATA, share.get());
  for (auto data : {CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_PSL}) {
    CURLSHcode rc = curl_share_setopt(share->handle, CURLSHOPT_SHARE, data);
    // The public suffix list is an optional feature of libcurl, so a build without it is accepted.
    // DNS and TLS session sharing are required.
    if (rc != CURLSHE_OK && data != CURL_LOCK_DATA_PSL)
      return fail(
          Error::http(fmt::format("HTTP client setup failed: {}", curl_share_strerror(rc))));
  }
  // The constructor is private, which rules out make_shared. From here the client owns the share;
  // on the earlier returns the unique_ptr frees it.
  return std::shared_ptr<HttpClient>(new HttpClient(std::move(config), std::move(share)));
}

HttpClient::HttpClient(HttpConfig config, std::unique_ptr<Share> share)
    : config_(std::move(config)), share_(std::move(share)) {}

HttpClient::~HttpClient() {
  // Lanes use the share; they go first.
  idle_lanes_.clear();
}

// Hands out the most recently returned lane, whose connection is the likeliest to be still open.
// An origin whose list runs empty is erased, so the map holds only origins with idle lanes. A new
// set is built after the lock is released.
std::unique_ptr<TransferSet> HttpClient::take_lane(const std::string& origin) const {
  {
    std::lock_guard lock(lanes_lock_);
    auto it = idle_lanes_.find(origin);
    if (it != idle_lanes_.end() && !it->second.empty()) {
      auto lane = std::move(it->second.back());
      it->second.pop_back();
      if (it->second.empty()) idle_lanes_.erase(it);
      --idle_lane_count_;
      return lane;
    }
  }
  // A lane carries one request at a time and keeps the connection it used.
  return std::make_unique<TransferSet>(*this, 1);
}

void HttpClient::return_lane(std::unique_ptr<TransferSet> lane, const std::string& origin) const {
  // Hosts beyond these limits get fresh connections; the lane closes here.
  static constexpr std::size_t kMaxIdleLanes = 256;
  std::unique_lock lock(lanes_lock_);
  // Creates an entry when the origin has none, which is why a refusal below must erase an empty
  // list again.
  auto& list = idle_lanes_[origin];
  if (list.size() >= config_.idle_connections_per_host || idle_lane_count_ >= kMaxIdleLanes) {
    if (list.empty()) idle_lanes_.erase(origin);
    // The lane is destroyed outside the lock, so closing its connections doesn't hold up other
    // threads that want a lane. `list` may be gone by now and must not be used.
    lock.unlock();
    lane.reset();
    return;
  }
  list.push_back(std::move(lane));
  ++idle_lane_count_;
}

std::unique_ptr<TransferSet> HttpClient::bulk_set(const std::string& origin,
                                                  std::size_t connections,
                                                  std::size_t receive_buffer) const {
  auto set = take_lane(origin);
  set->configure(connections, receive_buffer, true);
  return set;
}

// A set that still has transfers is destroyed on return, which closes its connections. An idle one
// goes back to the single-request settings first, because take_lane hands it to any later caller
// as a plain lane.
void HttpClient::give_back(std::unique_ptr<TransferSet> set, const std::string& origin) const {
  // Connections with a transfer cut off part way carry nothing reusable.
  if (set->size() != 0) return;
  set->configure(1, 0, false);
  return_lane(std::move(set), origin);
}

// Runs the transfer on the calling thread, so the handlers are called there too, inside poll().
// The 1000 ms only caps one wait: activity ends it sooner, and an empty result means the transfer
// is still going. The set holds one transfer, so the first Done is this one.
Result<StreamEnd> HttpClient::stream(const HttpRequest& req, const StreamHandlers& handlers) const {
  auto lane = take_lane(url_origin(req.url));
  lane->add(req, handlers);
  for (;;) {
    auto done = lane->poll(std::chrono::milliseconds(1000));
    if (done.empty()) continue;
    auto& d = done.front();
    // The lane is filed under the address that answered, since the one connection it keeps leads
    // there: a request to a.example redirected to b.example is stored for b.example. Without a
    // response the requested address is used.
    return_lane(std::move(lane), url_origin(d.head.url.empty() ? req.url : d.head.url));
    return std::move(d.result);
  }
}

Result<HttpResponse> HttpClient::send(const HttpRequest& req) const {
  HttpResponse resp;
  BoundedBody body(req.url, config_.body_limit);
  StreamHandlers h;
  h.on_head = [&](const HttpHead& head) {
    // Assigns the head part only; the body is moved in once the transfer has ended.
    static_cast<HttpHead&>(resp) = head;
    // The length a HEAD answer declares belongs to a body it does not send.
    return req.method == "HEAD" || body.admit(head);
  };
  h.on_chunk = [&](std::string_view chunk) { return body.append(chunk); };
  TRY(stream(req, h));
  // A refused body stops the transfer through the handlers, and stream() reports that as Stopped,
  // not as an error. Without this check an oversized answer would come back as a success with a
  // truncated body.
  if (body.error) return fail(*std::move(body.error));
  resp.body = std::move(body.text);
  return resp;
}

// --- transfers ----------------------------------------------------------------

struct TransferSet::Transfer {
  // Transfers live behind unique_ptr because libcurl holds raw pointers to them (callback data,
  // private pointer, error buffer): the address must not change until the easy handle is detached.
  TransferSet* owner = nullptr;
  Id id = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  std::string url;
  StreamHandlers handlers;
  // Not owned: the flag must outlive the transfer, since it is read from the progress callback and
  // on every poll().
  const CancelFlag* cancel = nullptr;
  HttpHead head;
  std::vector<HttpHeader> incoming;  // headers of the response being received
  bool head_delivered = false;
  bool stopped = false;
  bool paused = false;  // by the handlers' hold_back, until resume()
  std::optional<Error> callback_error;
  Clock::time_point last_activity = Clock::now();
  curl_off_t last_dl = 0, last_ul = 0;
  char errbuf[CURL_ERROR_SIZE] = {};

  bool cancel_requested() const { return cancel && cancel->load(); }

  // Runs the caller's head callback; false stops the transfer.
  bool deliver_head() {
    // Set before the callback runs, so on_head is called at most once, even if it throws. on_body
    // calls this before the first chunk, collect() at the end of a response without a body.
    head_delivered = true;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    head.status = status;
    // libcurl reports -1 for an unknown length, and content_length then stays empty; a declared 0
    // is kept as 0.
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length >= 0) head.content_length = static_cast<std::uint64_t>(length);
    char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    head.url = effective ? effective : url;
    char* redirect = nullptr;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &redirect);
    if (redirect) head.redirect_url = redirect;
    head.headers = std::move(incoming);
    incoming.clear();
    owner->heard_from_.insert(url_origin(head.url));
    return call([&] { return !handlers.on_head || handlers.on_head(head); });
  }

  // Library callbacks must not throw through curl.
  template <class F>
  bool call(F&& f) {
    try {
      if (f()) return true;
    } catch (const std::exception& e) {
      callback_error = Error::msg(e.what());
    } catch (...) {
      callback_error = Error::msg("unexpected failure while receiving a response");
    }
    // Set for a refusal and an exception alike. collect() tells them apart by callback_error,
    // which only the exception leaves behind.
    stopped = true;
    return false;
  }

  static size_t on_header(char* data, size_t size, size_t n, void* self) {
    auto* t = static_cast<Transfer*>(self);
    t->last_activity = Clock::now();
    std::string_view line(data, size * n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      // A new status line starts a new response. Headers gathered from a redirect or an interim
      // 1xx answer are dropped, so only the final response's reach the caller.
      t->incoming.clear();
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      auto value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
      t->incoming.push_back({std::string(line.substr(0, colon)), std::string(value)});
    }
    return size * n;
  }

  // Returning a count other than the one offered makes libcurl abort the transfer, so 0 is the way
  // to stop here. The reason is already stored in the Transfer by call().
  static size_t on_body(char* data, size_t size, size_t n, void* self) {
    auto* t = static_cast<Transfer*>(self);
    t->last_activity = Clock::now();
    if (!t->head_delivered && !t->deliver_head()) return 0;
    if (t->handlers.hold_back) {
      bool hold = false;
      // The lambda yields true whatever hold_back answers, so a wish to pause isn't mistaken for a
      // stop; only an exception makes call() fail here.
      if (!t->call([&] { return (hold = t->handlers.hold_back()), true; })) return 0;
      if (hold) {
        t->paused = true;
        // libcurl keeps this piece and offers it again after resume(), so hold_back is asked about
        // it once more and on_chunk sees it only when it is let through.
        return CURL_WRITEFUNC_PAUSE;
      }
    }
    std::string_view chunk(data, size * n);
    if (t->handlers.on_chunk && !t->call([&] { return t->handlers.on_chunk(chunk); })) return 0;
    return size * n;
  }

  static int on_progress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(self);
    // Ends a transfer that is busy receiving; a silent one ends in poll().
    if (t->cancel_requested()) {
      t->callback_error = Error::cancelled();
      return 1;
    }
    // Bytes sent count as activity as well as bytes received, so a long upload isn't taken for
    // silence while it advances.
    if (dlnow != t->last_dl || ulnow != t->last_ul) {
      t->last_dl = dlnow;
      t->last_ul = ulnow;
      t->last_activity = Clock::now();
    }
    return 0;
  }
};

TransferSet::TransferSet(const HttpClient& client, std::size_t cached_connections,
                         std::size_t receive_buffer)
    : client_(client), multi_(curl_multi_init()), receive_buffer_(receive_buffer) {
  curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, static_cast<long>(cached_connections));
}

// The buffer size and the multiplex choice are read by add(), so they affect only transfers added
// afterwards; the connection limit applies to the set at once.
void TransferSet::configure(std::size_t cached_connections, std::size_t receive_buffer,
                            bool multiplex) {
  curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, static_cast<long>(cached_connections));
  receive_buffer_ = receive_buffer;
  multiplex_ = multiplex;
}

TransferSet::~TransferSet() {
  // Each handle leaves the multi handle before it is cleaned up, and its header list and mime data
  // are freed only after it, because it refers to them. The multi handle, which owns the
  // connections, goes last.
  for (auto& [id, t] : transfers_) {
    curl_multi_remove_handle(multi_, t->easy);
    curl_easy_cleanup(t->easy);
    curl_slist_free_all(t->headers);
    curl_mime_free(t->mime);
  }
  for (void* e : spare_handles_) curl_easy_cleanup(static_cast<CURL*>(e));
  curl_multi_cleanup(multi_);
}

// Copies or moves what it needs from the request, apart from the cancel flag, so the request
// itself may go once this returns. Nothing is sent until poll() drives the set.
TransferSet::Id TransferSet::add(const HttpRequest& req, StreamHandlers handlers) {
  const HttpConfig& cfg = client_.config();
  auto t = std::make_unique<Transfer>();
  t->owner = this;
  t->id = next_id_++;
  t->url = req.url;
  t->handlers = std::move(handlers);
  t->cancel = req.cancel;
  if (!spare_handles_.empty()) {
    t->easy = static_cast<CURL*>(spare_handles_.back());
    spare_handles_.pop_back();
    // Clears every option of the previous request; otherwise its token, body or verb would carry
    // over into this one.
    curl_easy_reset(t->easy);
  } else {
    t->easy = curl_easy_init();
  }
  CURL* e = t->easy;
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  curl_easy_setopt(e, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(e, CURLOPT_SHARE, client_.share_->handle);
  // Keeps libcurl from using signals for its time-outs, which don't work in a program with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
  if (receive_buffer_) curl_easy_setopt(e, CURLOPT_BUFFERSIZE, static_cast<long>(receive_buffer_));
  // Only a TLS server can offer HTTP/2 here. A transfer waiting to share
  // a plain connection would wait for the first one's whole body: the
  // library looks again only when a transfer ends.
  if (multiplex_ && req.url.starts_with("https://")) curl_easy_setopt(e, CURLOPT_PIPEWAIT, 1L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, cfg.user_agent.c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(cfg.connect_timeout.count()));
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, req.follow_redirects ? 1L : 0L);
  if (req.timeout) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout->count()));
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, cfg.max_redirects);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR,
                   req.https_redirects_only ? "https" : "http,https");
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!cfg.ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, cfg.ca_file.c_str());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  // libcurl calls the progress function only when this is off; without it, on_progress would
  // neither notice a cancel nor record sent bytes.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());

  bool has_body = !req.body.empty() || !req.multipart.empty();
  bool named_type = false;
  for (const auto& h : req.headers) {
    if (ascii_iequals(h.name, "Content-Type")) named_type = true;
    t->headers = curl_slist_append(t->headers, fmt::format("{}: {}", h.name, h.value).c_str());
  }
  // A type named in the headers wins over content_type. For a multipart request libcurl writes the
  // type itself, because it must include the boundary it chose.
  if (!req.body.empty() && !named_type && !req.content_type.empty())
    t->headers =
        curl_slist_append(t->headers, fmt::format("Content-Type: {}", req.content_type).c_str());
  // A POST or PUT without a body still says so (some servers answer 411 to
  // one that doesn't), and libcurl would label it a form: it carries nothing.
  const bool bodiless_send = !has_body && (req.method == "POST" || req.method == "PUT");
  // A header name with nothing after the colon tells libcurl to leave that header out; "Expect:"
  // below works the same way.
  if (bodiless_send && !named_type) t->headers = curl_slist_append(t->headers, "Content-Type:");
  // Sent at once: no server of ours asks to see the headers first.
  if (has_body) t->headers = curl_slist_append(t->headers, "Expect:");
  if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
  if (!req.bearer_token.empty()) {
    curl_easy_setopt(e, CURLOPT_HTTPAUTH, CURLAUTH_BEARER);
    // Given as an option rather than a header line because libcurl sends custom headers with every
    // request it makes, while it limits these credentials to the original host.
    curl_easy_setopt(e, CURLOPT_XOAUTH2_BEARER, req.bearer_token.c_str());
  }

  if (!req.multipart.empty()) {
    t->mime = curl_mime_init(e);
    for (const auto& p : req.multipart) {
      curl_mimepart* part = curl_mime_addpart(t->mime);
      curl_mime_name(part, p.name.c_str());
      curl_mime_data(part, p.data.data(), p.data.size());
      if (p.filename) curl_mime_filename(part, p.filename->c_str());
      if (p.content_type) curl_mime_type(part, p.content_type->c_str());
    }
    curl_easy_setopt(e, CURLOPT_MIMEPOST, t->mime);
  } else if (has_body || bodiless_send) {
    // The size must be set before COPYPOSTFIELDS, which otherwise measures the text up to its
    // first zero byte and would cut binary data short. A bodiless POST or PUT gets size 0 here.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, req.body.c_str());
  }
  if (req.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (req.method == "GET" && !has_body) {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (req.method != "POST") {
    // The body options above already made the request a POST; this changes only the verb. A PUT
    // with a body is thus sent like a POST named PUT, and a GET with a body also comes through
    // here. POST itself needs nothing more.
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  }

  Id id = t->id;
  t->last_activity = Clock::now();
  curl_multi_add_handle(multi_, e);
  transfers_.emplace(id, std::move(t));
  return id;
}

// An unknown or already ended id is ignored. The easy handle is kept for the next add(), while the
// Transfer is destroyed, so references to it are dead afterwards. Call it between polls, not from
// a handler: libcurl doesn't allow a handle to be detached inside its own callback.
void TransferSet::remove(Id id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return;
  Transfer& t = *it->second;
  curl_multi_remove_handle(multi_, t.easy);
  curl_slist_free_all(t.headers);
  curl_mime_free(t.mime);
  spare_handles_.push_back(t.easy);
  transfers_.erase(it);
}

void TransferSet::resume(Id id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end() || !it->second->paused) return;
  Transfer& t = *it->second;
  // Cleared before unpausing, because curl_easy_pause may deliver the held piece at once and
  // on_body may pause again; clearing it afterwards would lose that second pause. The silence
  // clock restarts too, or the time spent paused would count against the server.
  t.paused = false;
  t.last_activity = Clock::now();
  curl_easy_pause(t.easy, CURLPAUSE_CONT);
}

void TransferSet::wakeup() {
  curl_multi_wakeup(multi_);
}

void TransferSet::finish(Transfer& t, Result<StreamEnd> result, std::vector<Done>& out) {
  // The id and head are taken out first, since remove() destroys the Transfer.
  Done d{t.id, std::move(result), std::move(t.head)};
  remove(t.id);
  out.push_back(std::move(d));
}

void TransferSet::collect(std::vector<Done>& out) {
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
    if (!t) continue;
    // Copied before finish() detaches the handle, because libcurl's message is not valid after
    // that.
    CURLcode code = msg->data.result;
    // The order of these cases matters. A stop or a cancel by our callbacks also makes libcurl
    // report a failure, so the recorded reason is checked before the code; otherwise a Stopped
    // transfer would be reported as a failed request.
    if (t->callback_error) {
      finish(*t, fail(*t->callback_error), out);
    } else if (t->stopped) {
      finish(*t, StreamEnd::Stopped, out);
    } else if (code != CURLE_OK) {
      std::string why = t->errbuf[0] ? t->errbuf : curl_easy_strerror(code);
      // Reached with CURLE_OK and no body received, as for a 204 or a HEAD answer. The head is
      // delivered now, and on_head may still refuse it or throw.
      finish(*t, fail(Error::http(fmt::format("request to {} failed: {}", t->url, why))), out);
    } else if (!t->head_delivered && !t->deliver_head()) {
      finish(*t,
             t->callback_error ? Result<StreamEnd>(fail(*t->callback_error))
                               : Result<StreamEnd>(StreamEnd::Stopped),
             out);
    } else {
      finish(*t, StreamEnd::Complete, out);
    }
  }
}

void TransferSet::expire_silent(std::vector<Done>& out) {
  auto limit = client_.config().read_timeout;
  auto now = Clock::now();
  // Gathered first and finished afterwards, because finish() erases from the map this loop walks.
  // Paused transfers are left out: their silence is the consumer's doing.
  std::vector<Transfer*> silent;
  for (auto& [id, t] : transfers_)
    if (!t->paused && now - t->last_activity >= limit) silent.push_back(t.get());
  for (Transfer* t : silent) {
    auto text = fmt::format("request to {} timed out: nothing received for {}", t->url,
                            duration_text(limit));
    finish(*t, fail(Error::http(std::move(text))), out);
  }
}

void TransferSet::expire_cancelled(std::vector<Done>& out) {
  std::vector<Transfer*> cancelled;
  for (auto& [id, t] : transfers_)
    if (t->cancel_requested()) cancelled.push_back(t.get());
  for (Transfer* t : cancelled) finish(*t, fail(Error::cancelled()), out);
}

// Makes one pass without waiting and returns at once if something ended. Otherwise it sleeps until
// there is activity, a wakeup() or the nearest deadline, then makes a second pass, so what ended
// the wait is handled in the same call. The result may be empty.
std::vector<TransferSet::Done> TransferSet::poll(std::chrono::milliseconds max_wait) {
  std::vector<Done> out;
  int running = 0;
  curl_multi_perform(multi_, &running);
  collect(out);
  if (out.empty() && !transfers_.empty()) {
    long curl_wait = -1;
    curl_multi_timeout(multi_, &curl_wait);
    auto wait = max_wait;
    // A negative value means libcurl has no timer pending; then only the other limits count.
    if (curl_wait >= 0) wait = std::min(wait, std::chrono::milliseconds(curl_wait));
    auto now = Clock::now();
    for (auto& [id, t] : transfers_) {
      // Comes before the paused check, so a paused transfer still notices its cancel flag in time.
      if (t->cancel) wait = std::min(wait, kCancelCheck);
      if (t->paused) continue;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          t->last_activity + client_.config().read_timeout - now);
      // The cast drops fractions: with 0.6 ms left it gives 0, and the added millisecond avoids a
      // run of zero waits until the limit passes. An overdue transfer gives 0, not a negative
      // wait. With max_wait 1000, a cancel flag and 50 ms of silence left, the wait is at most 51
      // ms.
      wait = std::min(wait,
                      std::max(left + std::chrono::milliseconds(1), std::chrono::milliseconds(0)));
    }
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    curl_multi_perform(multi_, &running);
    collect(out);
  } else if (transfers_.empty() && out.empty()) {
    // With no transfers this still waits, so a caller looping on an empty set doesn't spin;
    // wakeup() ends the wait.
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(max_wait.count()), nullptr);
  }
  // Cancelled transfers go first, so one that is both cancelled and silent is reported as
  // cancelled, not as timed out.
  expire_cancelled(out);
  expire_silent(out);
  return out;
}

}  // namespace quarn
