#include "net/http.hpp"

#include <fmt/format.h>

#include <thread>

#include "net/status_text.hpp"
#include "util/hash.hpp"

namespace quarn {

namespace {

// One GET whose body is kept only for a successful status.
Result<std::string> fetch_body(const HttpClient& client, std::string_view url) {
  long status = 0;
  std::string body;
  StreamHandlers h;
  h.on_head = [&](const HttpHead& head) {
    status = head.status;
    return head.success();
  };
  h.on_chunk = [&](std::string_view chunk) {
    body.append(chunk);
    return true;
  };
  auto r = client.stream(HttpRequest::get(std::string(url)), h);
  if (!r) return fail(std::move(r.error()));
  if (status < 200 || status > 299)
    return fail(Error::msg(fmt::format("{} returned {}", url, status_text(status))));
  return body;
}

Result<json::Value> get_json_once(const HttpClient& client, std::string_view url) {
  auto body = fetch_body(client, url);
  if (!body) return fail(std::move(body.error()));
  auto value = json::parse_value(*body);
  if (!value) return fail(body_decode_error(value.error().detail()));
  return value;
}

}  // namespace

Result<json::Value> http_get(const HttpClient& client, std::string_view url) {
  for (int attempt = 0;; ++attempt) {
    auto value = get_json_once(client, url);
    if (value || attempt == 2) return value;
    std::this_thread::sleep_for(client.config().get_retry_step * (attempt + 1));
  }
}

Result<std::string> http_get_bytes(const HttpClient& client, std::string_view url) {
  return fetch_body(client, url);
}

Status download_verified(const HttpClient& client, std::string_view url,
                         const std::filesystem::path& dest,
                         const std::optional<std::string>& sha1) {
  if (sha1) {
    // A file that cannot be hashed (missing, unreadable) is simply fetched.
    auto digest = sha1_file(dest);
    if (digest && same_digest(*digest, *sha1)) return ok();
  }
  auto body = http_get_bytes(client, url);
  if (!body) return fail(std::move(body.error()));
  if (sha1) {
    if (!same_digest(sha1_hex(*body), *sha1))
      return fail(Error::msg(fmt::format("Checksum mismatch for {}", url)));
    // The file on disk had another digest, so these bytes are new.
    return write_atomic(dest, *body, Durability::Cache);
  }
  // Without a digest every check fetches again, mostly the same bytes.
  return write_cache_file(dest, *body);
}

Result<json::Value> read_json_cache(const std::filesystem::path& cache_file) {
  auto text = read_file(cache_file);
  if (!text) return fail(std::move(text.error()));
  return json::parse_value(*text);
}

}  // namespace quarn
