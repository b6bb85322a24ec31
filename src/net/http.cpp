/*
 * Fetches whole bodies into memory and hands them on as text, JSON values or JSON nodes, or places
 * them on disk as checked files and cache documents. Requests all pass through fetch_body, which
 * makes a single attempt; http_get and http_get_document wrap it in with_retries, while
 * http_get_bytes and the digest-checked fetches do not. The cancel flag travels into the request
 * and into the pauses between attempts. Nodes are brought into the form a generic value would
 * give, so both kinds of document can share cache files.
 */
#include "net/http.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <thread>

#include "net/status_text.hpp"
#include "util/hash.hpp"

namespace quarn {

namespace {

// One GET whose body is kept only for a successful status, and only up to
// `limit` bytes.
Result<std::string> fetch_body(const HttpClient& client, std::string_view url, std::uint64_t limit,
                               const CancelFlag* cancel) {
  long status = 0;
  BoundedBody body(std::string(url), limit);
  StreamHandlers h;
  h.on_head = [&](const HttpHead& head) {
    status = head.status;
    // A bad status skips admit, so no size error is recorded for it and the status error below is
    // the one reported.
    return head.success() && body.admit(head);
  };
  h.on_chunk = [&](std::string_view chunk) { return body.append(chunk); };
  auto r = client.stream(HttpRequest::get(std::string(url)).cancelled_by(cancel), h);
  if (!r) return fail(std::move(r.error()));
  // The bound's own error is looked at before the status, because a body that is too large comes
  // with a successful one.
  if (body.error) return fail(*std::move(body.error));
  // The initial 0 lies outside the range too, so a stream that ended without a head would not pass
  // for an empty body.
  if (status < 200 || status > 299)
    return fail(Error::msg(fmt::format("{} returned {}", url, status_text(status))));
  return std::move(body.text);
}

Result<std::string> fetch_body(const HttpClient& client, std::string_view url,
                               const CancelFlag* cancel) {
  return fetch_body(client, url, client.config().body_limit, cancel);
}

Result<json::Value> get_json_once(const HttpClient& client, std::string_view url,
                                  const CancelFlag* cancel) {
  auto body = fetch_body(client, url, cancel);
  if (!body) return fail(std::move(body.error()));
  auto value = json::parse_value(*body);
  // Only the parser's detail is kept; the error becomes the client's decode error, so callers see
  // a malformed body as a failed fetch.
  if (!value) return fail(body_decode_error(value.error().detail()));
  return value;
}

bool is_set(const CancelFlag* cancel) {
  return cancel && cancel->load();
}

// Whether the whole pause passed without a cancel.
bool pause_unless_cancelled(std::chrono::milliseconds pause, const CancelFlag* cancel) {
  // The deadline is on the steady clock, so setting the system time neither stretches nor shortens
  // the pause.
  const auto until = std::chrono::steady_clock::now() + pause;
  // The flag is tested before the deadline on each round, so a cancel during the last slice of
  // sleep still counts, and so does one set before a pause of zero.
  while (!is_set(cancel)) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return true;
    // With a flag the sleep is cut into slices of at most kCancelCheck, which bounds how late a
    // cancel is noticed. Without one, the remaining time is slept in one go.
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(until - now, cancel ? kCancelCheck : pause));
  }
  return false;
}

// Calls `get` up to three times. With a step of 500 ms the pauses are 500 ms and then 1000 ms, and
// the third result is returned whatever it is. A cancel noticed in a pause replaces the last
// attempt's error.
template <class Get>
auto with_retries(const HttpClient& client, const CancelFlag* cancel, Get get) -> decltype(get()) {
  for (int attempt = 0;; ++attempt) {
    auto value = get();
    // Failures other than a cancel are all tried again, including a 404 or a body that does not
    // parse.
    if (value || attempt == 2 || value.error().is_cancelled()) return value;
    if (!pause_unless_cancelled(client.config().get_retry_step * (attempt + 1), cancel))
      return fail(Error::cancelled());
  }
}

bool is_number(const json::Node& n) {
  using T = json::Node::Type;
  return n.type == T::Int || n.type == T::UInt || n.type == T::Float;
}

// In place, what json::from_value(json::to_value(n)) gives.
void to_value_form(json::Node& n) {
  n.begin = n.end = {};
  n.key_ends.clear();
  // A number lives in its typed field and its source text is dropped; a string's text is its
  // content and must stay.
  if (is_number(n)) n.text.clear();
  for (json::Node& item : n.items) to_value_form(item);
  auto& members = n.members;
  // The sort has to be stable: the pass below picks the last of equal keys, which is the
  // document's last only if their order survived. Members already in order skip the sort.
  auto by_key = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(members.begin(), members.end(), by_key))
    std::stable_sort(members.begin(), members.end(), by_key);
  // Of equal keys, now side by side in document order, the last one stays.
  std::size_t kept = 0;
  // Closes the gaps in one pass. Keys a, b, b, c: the first b is skipped, the second moves to slot
  // 1, c moves to slot 2, and the erase cuts the list to 3. The test looks ahead, at members not
  // yet moved from.
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
    // Skipping equal indexes avoids moving a member onto itself, which could lose its content.
    if (kept != i) members[kept] = std::move(members[i]);
    ++kept;
  }
  members.erase(members.begin() + static_cast<std::ptrdiff_t>(kept), members.end());
  // Nested values are converted after the erase, so dropped duplicates cost no work.
  for (auto& member : members) to_value_form(member.second);
}

// Network bodies and cache files both come through here, so a reader meets the same member order
// and the same choice among repeated keys from either source.
Result<json::Node> parse_in_value_form(std::string_view text) {
  auto doc = json::parse_document(text);
  if (!doc) return fail(json::to_error(doc.error()));
  to_value_form(*doc);
  return std::move(*doc);
}

Result<json::Node> get_document_once(const HttpClient& client, std::string_view url,
                                     const CancelFlag* cancel) {
  auto body = fetch_body(client, url, cancel);
  if (!body) return fail(std::move(body.error()));
  auto doc = parse_in_value_form(*body);
  // The parse error arrives as a JSON error and is rewrapped as in get_json_once, so both roads
  // report a bad body alike.
  if (!doc) return fail(body_decode_error(doc.error().detail()));
  return doc;
}

// As Writer::value writes the generic value of `n`.
void write_value_form(json::Writer& w, const json::Node& n) {
  switch (n.type) {
    case json::Node::Type::Null:
      w.null();
      return;
    case json::Node::Type::Bool:
      w.value(n.boolean);
      return;
    case json::Node::Type::Int:
      w.value(n.int_value);
      return;
    case json::Node::Type::UInt:
      w.value(n.uint_value);
      return;
    case json::Node::Type::Float:
      w.value(n.float_value);
      return;
    case json::Node::Type::String:
      w.value(std::string_view(n.text));
      return;
    case json::Node::Type::Array:
      w.begin_array();
      for (const json::Node& item : n.items) write_value_form(w, item);
      w.end_array();
      return;
    case json::Node::Type::Object:
      w.begin_object();
      // Members are written in the order they are stored. Sorted output therefore depends on the
      // node having been through to_value_form, or having been built in that form.
      for (const auto& [key, value] : n.members) {
        w.key(key);
        write_value_form(w, value);
      }
      w.end_object();
      return;
  }
}

}  // namespace

Result<json::Value> http_get(const HttpClient& client, std::string_view url,
                             const CancelFlag* cancel) {
  return with_retries(client, cancel, [&] { return get_json_once(client, url, cancel); });
}

Result<json::Node> http_get_document(const HttpClient& client, std::string_view url,
                                     const CancelFlag* cancel) {
  return with_retries(client, cancel, [&] { return get_document_once(client, url, cancel); });
}

Result<json::Node> read_document_cache(const std::filesystem::path& cache_file) {
  auto text = read_file(cache_file);
  if (!text) return fail(std::move(text.error()));
  return parse_in_value_form(*text);
}

Status write_document_cache(const std::filesystem::path& cache_file, const json::Node& document) {
  // Pretty style and sorted members together match the text of write_json_cache; a change to
  // either writer has to be made in both.
  json::Writer w(json::Writer::Style::Pretty);
  write_value_form(w, document);
  return write_cache_file(cache_file, w.str());
}

Result<std::string> http_get_bytes(const HttpClient& client, std::string_view url,
                                   const CancelFlag* cancel) {
  return fetch_body(client, url, cancel);
}

namespace {

// The fetch behind download_verified and fetch_verified, once the file on
// disk has been found wanting.
Result<std::string> fetch_and_place(const HttpClient& client, std::string_view url,
                                    const std::filesystem::path& dest,
                                    const std::optional<std::string>& sha1,
                                    std::uint64_t body_limit, const CancelFlag* cancel) {
  auto body = fetch_body(client, url, body_limit, cancel);
  if (!body) return fail(std::move(body.error()));
  if (sha1) {
    // The digest is taken from the body in memory before anything is written, so a mismatch leaves
    // the old file in place.
    if (!same_digest(sha1_hex(*body), *sha1))
      return fail(Error::msg(fmt::format("Checksum mismatch for {}", url)));
    // The file on disk had another digest, so these bytes are new.
    TRY(write_atomic(dest, *body, Durability::Cache));
    return body;
  }
  // Without a digest every check fetches again, mostly the same bytes.
  TRY(write_cache_file(dest, *body));
  return body;
}

}  // namespace

Status download_verified(const HttpClient& client, std::string_view url,
                         const std::filesystem::path& dest, const std::optional<std::string>& sha1,
                         std::optional<std::uint64_t> body_limit, const CancelFlag* cancel) {
  // Without a digest there is nothing to judge the file by, so it is fetched on each call.
  if (sha1) {
    // A file that cannot be hashed (missing, unreadable) is simply fetched.
    auto digest = sha1_file(dest);
    if (digest && same_digest(*digest, *sha1)) return ok();
  }
  auto placed = fetch_and_place(client, url, dest, sha1,
                                body_limit.value_or(client.config().body_limit), cancel);
  if (!placed) return fail(std::move(placed.error()));
  return ok();
}

Result<std::string> fetch_verified(const HttpClient& client, std::string_view url,
                                   const std::filesystem::path& dest,
                                   const std::optional<std::string>& sha1,
                                   std::optional<std::uint64_t> body_limit,
                                   const CancelFlag* cancel) {
  // One limit serves both the file on disk and the body fetched in its place.
  const std::uint64_t limit = body_limit.value_or(client.config().body_limit);
  if (sha1) {
    // The file is read once, for its digest and its content, within the
    // limit its body had to keep.
    auto held = read_file(dest, limit);
    // The digest is computed from the very bytes handed back, so a file replaced after the read
    // cannot make the two disagree.
    if (held && same_digest(sha1_hex(*held), *sha1)) return held;
  }
  return fetch_and_place(client, url, dest, sha1, limit, cancel);
}

Result<json::Value> read_json_cache(const std::filesystem::path& cache_file) {
  auto text = read_file(cache_file);
  if (!text) return fail(std::move(text.error()));
  return json::parse_value(*text);
}

Status write_json_cache(const std::filesystem::path& target, const json::Value& value) {
  std::string text;
  // The text is finished before the file is touched: an exception while dumping becomes a JSON
  // error and leaves the old cache file as it was.
  try {
    text = json::dump_sorted_pretty(value);
  } catch (const std::exception& e) {
    return fail(Error::json(e.what()));
  }
  return write_cache_file(target, text);
}

}  // namespace quarn
