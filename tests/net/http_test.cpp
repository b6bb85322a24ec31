/*
 * Checks the helpers built on top of the HTTP client: plain fetches with their retries, JSON
 * documents with a cache file behind them, and downloads checked against a SHA-1 digest. Each test
 * pairs a loopback server with, where files matter, a temporary directory, and judges the outcome
 * by three things: the result or error returned, the number and timing of requests the server saw,
 * and what became of the file. To tell a kept file from a rewritten one, tests age the file, take
 * a snapshot with file_info and compare later with untouched_since.
 */
#include "net/http.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "support/file_stamps.hpp"
#include "support/raw_http_server.hpp"
#include "support/temp_dir.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

using namespace std::chrono_literals;
using testing::age_file;
using testing::RawHttpServer;
using testing::RawReply;
using testing::RawRequest;
using testing::read_text;
using testing::TempDir;
using testing::untouched_since;
using testing::write_text;

// The comparison is between values, not texts: the second write has the same members in another
// order and must leave the file alone. Only the third, where "a" changes from "x" to "y", may
// replace it.
TEST(WriteJsonCache, SameValueKeepsTheFileWhateverTheKeyOrderItCameIn) {
  TempDir t;
  auto file = t / "manifest.json";
  ASSERT_TRUE(write_json_cache(file, json::Value::parse(R"({"b":[1,2],"a":"x"})")));
  ASSERT_TRUE(age_file(file));
  // Taken after age_file, so that the ageing itself isn't counted as a change.
  auto before = *file_info(file);
  ASSERT_TRUE(write_json_cache(file, json::Value::parse(R"({"a":"x","b":[1,2]})")));
  EXPECT_TRUE(untouched_since(before, file));
  ASSERT_TRUE(write_json_cache(file, json::Value::parse(R"({"a":"y","b":[1,2]})")));
  EXPECT_FALSE(untouched_since(before, file));
  EXPECT_EQ(json::Value::parse(read_text(file))["a"], "y");
}

// The unit of the pauses between attempts: the first lasts at least one step (40 ms), the second
// at least two (80 ms). Being short, it keeps the tests that go through all three attempts quick.
constexpr auto kStep = 40ms;

// The long default keeps the read time-out out of play; only the time-out test passes a shorter
// one.
std::shared_ptr<HttpClient> timed_client(std::chrono::milliseconds read_timeout = 45s) {
  HttpConfig cfg;
  cfg.get_retry_step = kStep;
  cfg.read_timeout = read_timeout;
  return *HttpClient::create(cfg);
}

// Gives an address where nothing listens any more: the string is built first, then the server ends
// as the function returns.
std::string dead_url() {
  RawHttpServer gone([](const RawRequest&) { return RawReply::text(200, ""); });
  return gone.url("/doc.json");
}

// http_get retries even a 404, and after the third attempt returns a Msg error that names the URL
// and the status. Compare http_get_bytes below, which gives up after one request.
TEST(HttpGet, NotFoundCostsThreeRequestsWithGrowingPauses) {
  RawHttpServer server([](const RawRequest&) { return RawReply::text(404, "missing"); });
  auto r = http_get(*timed_client(), server.url("/v.json"));
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().is(ErrorKind::Msg));
  EXPECT_EQ(r.error().display(), server.url("/v.json") + " returned 404 Not Found");
  auto at = server.arrival_times();
  ASSERT_EQ(at.size(), 3u);
  // Only lower bounds are checked, since a slow machine can lengthen the pauses but never shorten
  // them.
  EXPECT_GE(at[1] - at[0], kStep);
  EXPECT_GE(at[2] - at[1], 2 * kStep);
}

TEST(HttpGet, RetriesAfterATimeoutAndReturnsTheNextDocument) {
  // Atomic because the handler runs on another thread: the test's own thread is blocked in
  // http_get while the server answers.
  std::atomic<int> n{0};
  RawHttpServer server([&](const RawRequest&) {
    RawReply r = RawReply::text(200, R"({"ok": true})");
    // Only the first request sees n at 0 and is held for an hour; the client's 1 s limit ends that
    // attempt, and the second request is answered at once.
    if (n++ == 0) r.delay = 1h;  // the server's end cuts it
    return r;
  });
  // Time enough for the second answer however slow the machine.
  auto r = http_get(*timed_client(1s), server.url());
  ASSERT_TRUE(r.has_value()) << r.error().display();
  EXPECT_EQ((*r)["ok"], true);
  EXPECT_EQ(server.request_count(), 2u);
}

// A body that can't be parsed counts as a failed attempt and is fetched again, although the status
// was 200. Its error is of kind Http; the Json kind appears further down, for documents that parse
// but have the wrong shape.
TEST(HttpGet, BodyThatIsNotJsonIsAnHttpErrorAfterThreeAttempts) {
  RawHttpServer server([](const RawRequest&) { return RawReply::text(200, "<html></html>"); });
  auto r = http_get(*timed_client(), server.url());
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().is(ErrorKind::Http));
  EXPECT_TRUE(r.error().detail().starts_with("error decoding response body: "))
      << r.error().detail();
  EXPECT_EQ(server.request_count(), 3u);
}

TEST(HttpGetBytes, ServerErrorIsOneRequest) {
  RawHttpServer server([](const RawRequest&) { return RawReply::text(500, "oops"); });
  auto r = http_get_bytes(*timed_client(), server.url("/f.bin"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(), server.url("/f.bin") + " returned 500 Internal Server Error");
  EXPECT_EQ(server.request_count(), 1u);
}

// Five ways of fetching share one limit of 1 MiB, set on the client, and must give the same
// refusal for an endless body and for one that only announces too much.
TEST(HttpGet, EveryHeldBodyStopsAtTheLimit) {
  HttpConfig cfg;
  cfg.get_retry_step = kStep;
  cfg.read_timeout = 2s;
  cfg.body_limit = 1 << 20;
  auto client = *HttpClient::create(cfg);
  RawReply endless = RawReply::text(200, "[");
  endless.endless = true;
  // Declares more than the limit, sends a little and then nothing: only the
  // head can end it before the read time-out.
  RawReply announced = RawReply::text(200, "[1, 2, 3]");
  // 10 GiB. The 64-bit type is needed because 10 << 30 doesn't fit in a 32-bit int.
  announced.content_length = std::uint64_t{10} << 30;
  announced.pause_after = 3;
  announced.pause = 10s;
  for (const auto& reply : {endless, announced}) {
    RawHttpServer server([&](const RawRequest&) { return reply; });
    const std::string url = server.url("/v.json");
    const std::string refusal = "The answer from " + url + " is larger than 1 MiB.";
    TempDir dir;
    std::vector<Error> errors;
    // Generic, since the five calls return results with different value types. The ASSERT leaves
    // only this lambda, so the remaining calls still run after a failure.
    auto keep_error = [&](auto r) {
      ASSERT_FALSE(r.has_value());
      errors.push_back(r.error());
    };
    keep_error(http_get(*client, url));
    keep_error(http_get_document(*client, url));
    keep_error(http_get_bytes(*client, url));
    keep_error(fetch_verified(*client, url, dir / "v.json", std::nullopt));
    keep_error(download_verified(*client, url, dir / "v.json", sha1_hex("x")));
    for (const auto& e : errors) EXPECT_EQ(e.display(), refusal);
    // Two of the five calls write to this path; a refused body must not leave a file there.
    EXPECT_FALSE(std::filesystem::exists(dir / "v.json"));
  }

  // The limit itself still fits, and a caller that expects more says so.
  std::string body(1 << 20, ' ');
  // The handler reads body by reference, so the append below changes the next answer: first
  // exactly 1048576 bytes, which fits, then one byte more, which doesn't.
  RawHttpServer server([&](const RawRequest&) { return RawReply::text(200, body); });
  EXPECT_TRUE(http_get_bytes(*client, server.url()).has_value());
  body += "+";
  TempDir dir;
  EXPECT_FALSE(fetch_verified(*client, server.url(), dir / "f", std::nullopt).has_value());
  // The last argument replaces the client's limit for this call alone: 2 MiB admits the body that
  // was refused one line earlier.
  auto larger = fetch_verified(*client, server.url(), dir / "f", std::nullopt, 2 << 20);
  ASSERT_TRUE(larger.has_value()) << larger.error().display();
  EXPECT_EQ(*larger, body);
}

// The reader of a record that needs a member "id".
Result<std::string> read_id(const json::Value& v) {
  // The order matters: v["id"] is read only once v is known to be an object that has that key.
  if (!v.is_object() || !v.contains("id") || !v["id"].is_string())
    return fail(Error::json("missing field `id`"));
  return v["id"].get<std::string>();
}

TEST(GetJsonCached, FetchedDocumentReplacesTheCache) {
  TempDir dir;
  // The "cache" directory doesn't exist yet, so the call has to create it before it can write.
  auto cache = dir / "cache" / "m.json";
  RawHttpServer server(
      [](const RawRequest&) { return RawReply::text(200, R"({"z":1,"id":"new"})"); });
  auto r = get_json_cached(*timed_client(), server.url(), cache, read_id);
  ASSERT_TRUE(r.has_value()) << r.error().display();
  EXPECT_EQ(*r, "new");
  // The cache holds the document written anew, not the bytes received: keys sorted, two spaces of
  // indent, no newline at the end.
  EXPECT_EQ(read_text(cache), "{\n  \"id\": \"new\",\n  \"z\": 1\n}");
}

// A check fetches the same documents again and again: only a change may
// cost the cache file.
TEST(GetJsonCached, SameDocumentKeepsTheCacheFileAndAChangedOneReplacesIt) {
  TempDir dir;
  auto cache = dir / "cache" / "m.json";
  // The inner lambda holds its own copy of body, since it is called long after serving has
  // returned.
  auto serving = [](std::string body) {
    return [body](const RawRequest&) { return RawReply::text(200, body); };
  };
  RawHttpServer server(serving(R"({"z":1,"id":"one"})"));
  auto client = timed_client();
  ASSERT_TRUE(get_json_cached(*client, server.url(), cache, read_id));
  ASSERT_TRUE(age_file(cache));
  auto before = *file_info(cache);

  server.set_handler(serving(R"({"id": "one", "z": 1})"));  // the same, written otherwise
  ASSERT_TRUE(get_json_cached(*client, server.url(), cache, read_id));
  EXPECT_TRUE(untouched_since(before, cache));

  server.set_handler(serving(R"({"z":1,"id":"two"})"));
  auto r = get_json_cached(*client, server.url(), cache, read_id);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, "two");
  EXPECT_FALSE(untouched_since(before, cache));
  EXPECT_EQ(read_text(cache), "{\n  \"id\": \"two\",\n  \"z\": 1\n}");
}

// Three states of the cache behind a dead server: absent, usable, and present but refused by the
// reader. Only the usable one rescues the call.
TEST(GetJsonCached, OfflineFallsBackToTheCacheOrReturnsTheFetchError) {
  TempDir dir;
  auto cache = dir / "m.json";
  auto client = timed_client();
  auto url = dead_url();

  auto none = get_json_cached(*client, url, cache, read_id);
  ASSERT_FALSE(none.has_value());
  EXPECT_TRUE(none.error().is(ErrorKind::Http));

  write_text(cache, R"({"id": "cached"})");
  auto hit = get_json_cached(*client, url, cache, read_id);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(*hit, "cached");

  write_text(cache, R"({"other": 1})");  // present but not of the wanted shape
  auto misfit = get_json_cached(*client, url, cache, read_id);
  ASSERT_FALSE(misfit.has_value());
  // The kind shows which error survives: the fetch error (Http), not the reader's complaint about
  // the cached text, which would be Json.
  EXPECT_TRUE(misfit.error().is(ErrorKind::Http));
}

// The reader judges the fetched document before the cache is written, so a refused one leaves the
// old text in place. The old cache isn't used as a substitute either, although it would satisfy
// read_id: a fetch that succeeded with the wrong shape is an error.
TEST(GetJsonCached, DocumentOfTheWrongShapeKeepsTheOldCache) {
  TempDir dir;
  auto cache = dir / "m.json";
  write_text(cache, R"({"id": "old"})");
  RawHttpServer server([](const RawRequest&) { return RawReply::text(200, R"([1, 2])"); });
  auto r = get_json_cached(*timed_client(), server.url(), cache, read_id);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().is(ErrorKind::Json));
  EXPECT_EQ(read_text(cache), R"({"id": "old"})");

  // The generic form keeps any document.
  auto any = get_json_cached(*timed_client(), server.url(), cache);
  ASSERT_TRUE(any.has_value());
  EXPECT_EQ(*any, json::Value::array({1, 2}));
}

// A tree as the value road would give it, down to the fields that road
// leaves empty: type, scalars, member order, positions, number texts.
std::string shape(const json::Node& n) {
  // Writes one node as type number, line, column, quoted text, scalar value, children and the
  // count of key ends. Two trees are then compared as strings, and a failure shows where they
  // part.
  std::string s = std::to_string(static_cast<int>(n.type)) + "@" + std::to_string(n.begin.line) +
                  ":" + std::to_string(n.end.column) + "'" + n.text + "'";
  if (n.type == json::Node::Type::Bool) s += n.boolean ? "t" : "f";
  if (n.type == json::Node::Type::Int) s += std::to_string(n.int_value);
  if (n.type == json::Node::Type::UInt) s += std::to_string(n.uint_value);
  if (n.type == json::Node::Type::Float) s += json::format_double(n.float_value);
  // The brackets around each child keep the nesting visible, so [[1],2] and [[1,2]] can't give the
  // same string.
  for (const auto& item : n.items) s += "[" + shape(item) + "]";
  for (const auto& [key, value] : n.members) s += "{" + key + "=" + shape(value) + "}";
  return s + "#" + std::to_string(n.key_ends.size());
}

// Wraps shape in a Result, the form a reader passed to get_document_cached has to return.
Result<std::string> shape_of(const json::Node& n) {
  return shape(n);
}

// Each document goes down both roads, with a cache file for each. The tree must equal the one
// from_value builds from the generic value, and the two files must be the same byte for byte.
TEST(GetDocumentCached, GivesTheTreeAndTheCacheTextOfTheGenericValue) {
  // The hard cases are repeated keys, keys out of order, -0, null, a non-ASCII key, the largest
  // unsigned and smallest signed 64-bit integers, empty containers, and a root that is only a
  // string.
  const char* documents[] = {
      R"({"z": {"b": [1, -2, 3.5, -0], "a": null}, "id": "x", "id": "y", "Z": true, "é": ""})",
      R"([{"b": 1, "a": 2, "b": {"d": 1, "c": 2}}, [], {}, "s", 18446744073709551615,
          -9223372036854775808, 1e300, false])",
      R"("only a string")",
  };
  for (const char* text : documents) {
    TempDir dir;
    RawHttpServer server([&](const RawRequest&) { return RawReply::text(200, text); });
    auto client = timed_client();
    auto tree = get_document_cached(*client, server.url(), dir / "node.json", shape_of);
    auto value = get_json_cached(*client, server.url(), dir / "value.json");
    ASSERT_TRUE(tree && value) << text;
    EXPECT_EQ(*tree, shape(json::from_value(*value))) << text;
    EXPECT_EQ(read_text(dir / "node.json"), read_text(dir / "value.json")) << text;

    // Offline, the cache file gives the same tree.
    auto cached = get_document_cached(*client, dead_url(), dir / "node.json", shape_of);
    ASSERT_TRUE(cached) << text;
    EXPECT_EQ(*cached, *tree) << text;
  }
}

TEST(GetDocumentCached, FailsAsTheGenericRoadFails) {
  TempDir dir;
  // Neither reply is ever cached, so m.json doesn't exist during these calls and no stored copy
  // can hide the failure.
  for (auto reply : {RawReply::text(404, "missing"), RawReply::text(200, "<html></html>")}) {
    RawHttpServer server([&](const RawRequest&) { return reply; });
    auto client = timed_client();
    auto tree = get_document_cached(*client, server.url(), dir / "m.json", shape_of);
    auto value = get_json_cached(*client, server.url(), dir / "m.json");
    ASSERT_FALSE(tree || value);
    EXPECT_EQ(tree.error().display(), value.error().display());
    EXPECT_EQ(server.request_count(), 6u);  // three attempts each
  }
  // A document the reader refuses is not kept.
  RawHttpServer server([](const RawRequest&) { return RawReply::text(200, "[1]"); });
  // The return type is spelled out because the body only ever fails, and so never says which
  // Result is meant.
  auto refuse = [](const json::Node&) -> Result<int> { return fail(Error::json("no")); };
  auto r = get_document_cached(*timed_client(), server.url(), dir / "m.json", refuse);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "Unexpected data: no");
  EXPECT_FALSE(std::filesystem::exists(dir / "m.json"));
}

// Covers the whole decision: a file that already has the digest costs no request, a body with the
// wrong digest is refused and the old file kept, a matching body replaces it.
TEST(DownloadVerified, SkipsAMatchingFileAndRefusesAWrongBody) {
  TempDir dir;
  auto dest = dir / "lib" / "a.jar";
  RawHttpServer server([](const RawRequest&) { return RawReply::text(200, "fresh"); });
  auto client = timed_client();

  write_text(dest, "present");
  std::string upper = sha1_hex("present");
  // The digest is put in capitals to show that the comparison ignores case. The cast to unsigned
  // char is needed because std::toupper is undefined for negative values.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(download_verified(*client, server.url("/a"), dest, upper));
  EXPECT_EQ(server.request_count(), 0u);

  // This digest fits neither the file nor the served body, so the call must first fetch (one
  // request) and then refuse what it got.
  auto wrong = download_verified(*client, server.url("/a"), dest, sha1_hex("something else"));
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().display(), "Checksum mismatch for " + server.url("/a"));
  EXPECT_EQ(read_text(dest), "present");
  EXPECT_EQ(server.request_count(), 1u);

  ASSERT_TRUE(download_verified(*client, server.url("/a"), dest, sha1_hex("fresh")));
  EXPECT_EQ(read_text(dest), "fresh");
  ASSERT_TRUE(download_verified(*client, server.url("/a"), dest, std::nullopt));
  EXPECT_EQ(server.request_count(), 3u);  // without a digest it always fetches
}

// The same rules as for download_verified, but the caller gets the content back: read from disk
// when the digest already matches, otherwise the body just written.
TEST(FetchVerified, HandsBackTheFileInPlaceOrTheBodyItWrote) {
  TempDir dir;
  auto dest = dir / "indexes" / "5.json";
  RawHttpServer server([](const RawRequest&) { return RawReply::text(200, "fresh"); });
  auto client = timed_client();

  write_text(dest, "present");
  EXPECT_EQ(*fetch_verified(*client, server.url("/i"), dest, sha1_hex("present")), "present");
  EXPECT_EQ(server.request_count(), 0u);

  auto wrong = fetch_verified(*client, server.url("/i"), dest, sha1_hex("something else"));
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().display(), "Checksum mismatch for " + server.url("/i"));
  EXPECT_EQ(read_text(dest), "present");

  EXPECT_EQ(*fetch_verified(*client, server.url("/i"), dest, sha1_hex("fresh")), "fresh");
  EXPECT_EQ(read_text(dest), "fresh");
  // Removed so that the last call has nothing to compare with and must create the file again from
  // the body.
  std::filesystem::remove(dest);
  EXPECT_EQ(*fetch_verified(*client, server.url("/i"), dest, std::nullopt), "fresh");
  EXPECT_EQ(read_text(dest), "fresh");
  // The wrong digest, the fresh one and the call without a digest made one request each; the first
  // call made none.
  EXPECT_EQ(server.request_count(), 3u);
}

// Without a digest each call fetches, three requests in all, but the file is rewritten only when
// the body differs from what it holds.
TEST(DownloadVerified, WithoutADigestAnEqualBodyKeepsTheFile) {
  TempDir dir;
  auto dest = dir / "doc.json";
  RawHttpServer server([](const RawRequest&) { return RawReply::text(200, "same"); });
  auto client = timed_client();
  ASSERT_TRUE(download_verified(*client, server.url("/d"), dest, std::nullopt));
  ASSERT_TRUE(age_file(dest));
  auto before = *file_info(dest);
  ASSERT_TRUE(download_verified(*client, server.url("/d"), dest, std::nullopt));
  EXPECT_TRUE(untouched_since(before, dest));

  server.set_handler([](const RawRequest&) { return RawReply::text(200, "other"); });
  ASSERT_TRUE(download_verified(*client, server.url("/d"), dest, std::nullopt));
  EXPECT_EQ(read_text(dest), "other");
  EXPECT_EQ(server.request_count(), 3u);
}

}  // namespace
}  // namespace quarn
