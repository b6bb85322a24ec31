#pragma once
// The one HTTP client of the program. Every request of the program's own
// operations goes through it, so they all share its user agent, its time-outs,
// its redirect policy, its certificate checks and its pooled connections.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct HttpConfig {
  std::string user_agent = "quarn-launcher/" QUARN_VERSION;
  std::chrono::milliseconds connect_timeout{15'000};
  // Longest silence tolerated while waiting for or reading a response; every
  // byte received restarts it. There is no limit on a whole transfer.
  std::chrono::milliseconds read_timeout{45'000};
  std::size_t idle_connections_per_host = 32;
  long max_redirects = 10;
  // Pause steps of the retrying helpers: http_get waits step × n after its
  // n-th failed attempt, the download manager base × 2^n.
  std::chrono::milliseconds get_retry_step{500};
  std::chrono::milliseconds download_retry_base{400};
  // Most bytes of a body held whole in memory (documents, the services'
  // answers); a caller that expects more passes its own limit. Files on their
  // way to disk are bounded by their own size instead.
  std::uint64_t body_limit = std::uint64_t{32} << 20;
  // Certificate authorities trusted instead of the system's (tests' loopback
  // TLS servers); certificates are checked either way.
  std::string ca_file;
};

// The cancel flag of the task a request works for. A transfer looks at it
// at least this often, whatever it is doing (connecting, waiting for the
// answer, waiting for the next bytes of a body), so a cancel lands at once
// rather than when the silence limit runs out.
using CancelFlag = std::atomic<bool>;
inline constexpr std::chrono::milliseconds kCancelCheck{100};

struct HttpHeader {
  std::string name;
  std::string value;
};

struct MultipartPart {
  std::string name;
  std::string data;
  std::optional<std::string> filename;
  std::optional<std::string> content_type;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<HttpHeader> headers;
  std::string body;
  std::string content_type;              // sent with a body unless a header names one
  std::vector<MultipartPart> multipart;  // not empty: the body is multipart/form-data
  // Sent as "Authorization: Bearer …". Never written anywhere else, and not
  // sent on to another host when a redirect leads there.
  std::string bearer_token;
  // Redirects may lead to https addresses only, so an https link can't bounce
  // to plain http.
  bool https_redirects_only = false;
  // Off: a redirect is the answer, with its target in HttpHead::redirect_url,
  // for a caller that judges every hop itself.
  bool follow_redirects = true;
  // The longest the whole transfer may take, connecting included; none by
  // default, only the client's silence limit.
  std::optional<std::chrono::milliseconds> timeout;
  // Once set, the transfer stops with Error::Cancelled (see kCancelCheck).
  const CancelFlag* cancel = nullptr;

  static HttpRequest get(std::string url) { return make("GET", std::move(url)); }
  static HttpRequest post(std::string url) { return make("POST", std::move(url)); }
  static HttpRequest put(std::string url) { return make("PUT", std::move(url)); }
  static HttpRequest del(std::string url) { return make("DELETE", std::move(url)); }
  static HttpRequest make(std::string method, std::string url);

  HttpRequest& header(std::string name, std::string value);
  HttpRequest& json(const json::Value& value);  // application/json
  HttpRequest& json_text(std::string text);     // application/json, already written
  // application/x-www-form-urlencoded, fields in the given order.
  HttpRequest& form(const std::vector<std::pair<std::string, std::string>>& fields);
  HttpRequest& part(MultipartPart p);
  HttpRequest& bearer(std::string token);
  HttpRequest& only_https_redirects();
  HttpRequest& cancelled_by(const CancelFlag* flag);
};

// The final response's status line and headers (after redirects).
struct HttpHead {
  long status = 0;
  std::optional<std::uint64_t> content_length;  // as declared by the server
  std::vector<HttpHeader> headers;
  std::string url;  // where the response came from
  // Where a redirect that was not followed points, made absolute; empty
  // otherwise.
  std::string redirect_url;

  // First header of that name, compared without regard to ASCII case.
  std::optional<std::string> header(std::string_view name) const;
  bool success() const { return status >= 200 && status <= 299; }
};

struct HttpResponse : HttpHead {
  std::string body;
  // The body as one JSON document; Http error "error decoding response body: …".
  Result<json::Value> json() const;
};

struct StreamHandlers {
  // Called once with the final response's head, before its first body chunk
  // (or at the end when it has no body). Return false to stop the transfer.
  std::function<bool(const HttpHead&)> on_head;
  // Called with each piece of the body as it arrives. Return false to stop.
  std::function<bool(std::string_view)> on_chunk;
  // Asked before each piece when set (transfers of a TransferSet only): true
  // holds the piece back and pauses the transfer until TransferSet::resume,
  // for a consumer whose own queue is full. Nothing more of the transfer is
  // received meanwhile, and its silence is not held against the server.
  std::function<bool()> hold_back;
};

enum class StreamEnd { Complete, Stopped };

// "scheme://host[:port]" in lower case: what connections and TLS sessions are
// kept for.
std::string url_origin(std::string_view url);

// Texts of the client's errors.
std::string status_error_text(long status, std::string_view url);
Error body_decode_error(std::string_view reader_message);
// Msg "The answer from {url} is larger than 32 MiB."
Error body_too_large_error(std::string_view url, std::uint64_t limit);

// A body gathered in memory up to `limit` bytes. A head that declares more,
// or a chunk that would pass the limit, is refused (the handler then returns
// false, so nothing more is read) and the refusal is kept in `error`.
struct BoundedBody {
  BoundedBody(std::string url, std::uint64_t limit) : url(std::move(url)), limit(limit) {}

  std::string url;
  std::uint64_t limit;
  std::string text;
  std::optional<Error> error;

  bool admit(const HttpHead& head);
  bool append(std::string_view chunk);
};

class TransferSet;

class HttpClient {
 public:
  static Result<std::shared_ptr<HttpClient>> create(HttpConfig config = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  const HttpConfig& config() const { return config_; }

  // The whole response. Transport failures (and, when asked, error statuses)
  // are Http errors; any other status is the caller's to judge. A body past
  // config().body_limit is body_too_large_error.
  Result<HttpResponse> send(const HttpRequest& req) const;
  Result<HttpResponse> get(std::string url) const { return send(HttpRequest::get(std::move(url))); }
  // The response piece by piece; the body is never held here.
  Result<StreamEnd> stream(const HttpRequest& req, const StreamHandlers& handlers) const;

  // A set for many transfers at once, mostly to the server of `origin`,
  // that goes on with the connection the single requests to it left open
  // (a manifest's, a version document's): no second connection, and no
  // second handshake, for the files those documents name. Transfers wait
  // for a connection that is being made to share it when the server speaks
  // HTTP/2; one that speaks only HTTP/1.1 gets a connection per transfer, up
  // to `connections` kept. Hand the set back with give_back when done.
  std::unique_ptr<TransferSet> bulk_set(const std::string& origin, std::size_t connections,
                                        std::size_t receive_buffer) const;
  // Keeps the set's connections for the next requests to `origin`.
  void give_back(std::unique_ptr<TransferSet> set, const std::string& origin) const;

 private:
  friend class TransferSet;
  struct Share;
  HttpClient(HttpConfig config, std::unique_ptr<Share> share);

  std::unique_ptr<TransferSet> take_lane(const std::string& origin) const;
  void return_lane(std::unique_ptr<TransferSet> lane, const std::string& origin) const;

  HttpConfig config_;
  std::unique_ptr<Share> share_;
  mutable std::mutex lanes_lock_;
  mutable std::map<std::string, std::vector<std::unique_ptr<TransferSet>>> idle_lanes_;
  mutable std::size_t idle_lane_count_ = 0;
};

// Many transfers at once on one connection cache, driven by the thread that
// calls poll(). Used by the client for single requests and by the download
// manager for its whole list.
class TransferSet {
 public:
  using Id = std::uint64_t;
  struct Done {
    Id id = 0;
    Result<StreamEnd> result;
    HttpHead head;  // filled when a response arrived
  };

  // `cached_connections`: how many connections the set keeps open for reuse;
  // `receive_buffer`: bytes per read (0: the library's default), larger for
  // bulk downloads.
  TransferSet(const HttpClient& client, std::size_t cached_connections,
              std::size_t receive_buffer = 0);
  ~TransferSet();
  TransferSet(const TransferSet&) = delete;
  TransferSet& operator=(const TransferSet&) = delete;

  // Starts a transfer; its end is reported by a later poll().
  Id add(const HttpRequest& req, StreamHandlers handlers);
  // Abandons a transfer: no callback of it runs after this.
  void remove(Id id);
  // Goes on with a transfer that its hold_back paused. The held piece may
  // be delivered before this returns.
  void resume(Id id);
  // Whether a response came through this set from `origin` (url_origin):
  // its TLS session is then known, for later connections to resume.
  bool has_heard_from(const std::string& origin) const { return heard_from_.contains(origin); }
  // Runs the transfers, waiting at most `max_wait` for something to happen,
  // and returns those that ended.
  std::vector<Done> poll(std::chrono::milliseconds max_wait);
  // Ends a wait in poll() early; may be called from any thread.
  void wakeup();
  std::size_t size() const { return transfers_.size(); }

 private:
  struct Transfer;
  void finish(Transfer& t, Result<StreamEnd> result, std::vector<Done>& out);
  void collect(std::vector<Done>& out);
  void expire_silent(std::vector<Done>& out);
  void expire_cancelled(std::vector<Done>& out);

  friend class HttpClient;
  // Sizes the set for one request at a time or for many.
  void configure(std::size_t cached_connections, std::size_t receive_buffer, bool multiplex);

  const HttpClient& client_;
  void* multi_;
  std::size_t receive_buffer_;
  bool multiplex_ = false;  // transfers wait to share a connection being made
  std::set<std::string> heard_from_;
  Id next_id_ = 1;
  std::map<Id, std::unique_ptr<Transfer>> transfers_;
  std::vector<void*> spare_handles_;
};

}  // namespace quarn
