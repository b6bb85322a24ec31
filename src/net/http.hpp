#pragma once
// Small fetch helpers over the shared client, for documents and single files
// held whole in memory. Lists of files go through the download manager.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "net/http_client.hpp"
#include "platform/fs.hpp"
#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

// One JSON document, with up to three attempts (pauses of step × 1, step × 2).
// A status outside 200..=299 is Msg "{url} returned {404 Not Found}";
// transport failures and bodies that are not JSON are Http errors; a body
// past the client's body_limit is body_too_large_error, read no further.
// Every helper here that takes a `cancel` flag (the task's, when it runs
// for one) stops with Error::Cancelled once it is set, also in a pause
// between attempts, and then tries no cache.
Result<json::Value> http_get(const HttpClient& client, std::string_view url,
                             const CancelFlag* cancel = nullptr);

// The whole body, one attempt; the same errors as http_get.
Result<std::string> http_get_bytes(const HttpClient& client, std::string_view url,
                                   const CancelFlag* cancel = nullptr);

// Fetches `url` to `dest` unless `dest` already has the expected SHA-1; a body
// with another digest is refused ("Checksum mismatch for {url}") and nothing
// is written. The file is replaced atomically as a cache file (no flush);
// without a digest, a body equal to the file leaves it untouched. The body is
// held in memory: past `body_limit` (default: the client's) it is refused
// with body_too_large_error.
Status download_verified(const HttpClient& client, std::string_view url,
                         const std::filesystem::path& dest, const std::optional<std::string>& sha1,
                         std::optional<std::uint64_t> body_limit = std::nullopt,
                         const CancelFlag* cancel = nullptr);

// download_verified, handing back the file's content: the file as it was
// when it already had the expected SHA-1, else the body fetched and written.
Result<std::string> fetch_verified(const HttpClient& client, std::string_view url,
                                   const std::filesystem::path& dest,
                                   const std::optional<std::string>& sha1,
                                   std::optional<std::uint64_t> body_limit = std::nullopt,
                                   const CancelFlag* cancel = nullptr);

// The cache file's document, if it can be read and parsed.
Result<json::Value> read_json_cache(const std::filesystem::path& cache_file);
// A generic value as pretty JSON with sorted keys, as a cache file.
Status write_json_cache(const std::filesystem::path& target, const json::Value& value);

// A JSON document through a cache file that stands in while the network fails.
// `read` turns the document into the caller's value; its failure (a Json
// error) also decides that the document is not worth keeping, so the cache
// file is replaced only by a fetched document that `read` accepted. When the
// fetch fails, the cached document is read the same way; if there is none or
// it does not read, the fetch error is returned. A fetched document equal to
// the cached one leaves the file untouched.
namespace detail {

// The road of get_json_cached, for documents of any form.
template <class Fetch, class Load, class Store, class Read>
auto through_cache(Fetch&& fetch, Load&& load, Store&& store, Read& read)
    -> decltype(read(*fetch())) {
  auto fetched = fetch();
  if (fetched) {
    auto value = read(*fetched);
    if (value) (void)store(*fetched);
    return value;
  }
  if (fetched.error().is_cancelled()) return fail(std::move(fetched.error()));
  auto cached = load();
  if (!cached) return fail(std::move(fetched.error()));
  auto value = read(*cached);
  if (!value) return fail(std::move(fetched.error()));
  return value;
}

}  // namespace detail

template <class Read>
auto get_json_cached(const HttpClient& client, std::string_view url,
                     const std::filesystem::path& cache_file, Read&& read,
                     const CancelFlag* cancel = nullptr)
    -> std::invoke_result_t<Read&, const json::Value&> {
  return detail::through_cache(
      [&] { return http_get(client, url, cancel); }, [&] { return read_json_cache(cache_file); },
      [&](const json::Value& v) { return write_json_cache(cache_file, v); }, read);
}

// Documents as nodes in the form json::from_value gives them (members in byte
// order of their keys, a repeated key keeping its last value, no positions),
// for record readers on the value road, without building the generic value
// in between. The same requests and errors as http_get and read_json_cache;
// the cache file gets the same text write_json_cache writes.
Result<json::Node> http_get_document(const HttpClient& client, std::string_view url,
                                     const CancelFlag* cancel = nullptr);
Result<json::Node> read_document_cache(const std::filesystem::path& cache_file);
Status write_document_cache(const std::filesystem::path& cache_file, const json::Node& document);

// get_json_cached with such a node handed to `read`.
template <class Read>
auto get_document_cached(const HttpClient& client, std::string_view url,
                         const std::filesystem::path& cache_file, Read&& read,
                         const CancelFlag* cancel = nullptr)
    -> std::invoke_result_t<Read&, const json::Node&> {
  return detail::through_cache(
      [&] { return http_get_document(client, url, cancel); },
      [&] { return read_document_cache(cache_file); },
      [&](const json::Node& n) { return write_document_cache(cache_file, n); }, read);
}

// The document as it is, whatever its shape.
inline Result<json::Value> any_json(const json::Value& v) {
  return v;
}
inline Result<json::Value> get_json_cached(const HttpClient& client, std::string_view url,
                                           const std::filesystem::path& cache_file) {
  return get_json_cached(client, url, cache_file, any_json);
}

}  // namespace quarn
