/*
 * Hands out the cosmetics token, from the slot when it fits and from the service otherwise. A
 * lookup compares the player and the remaining lifetime; on a miss fetch_token gets a proof for
 * the purpose "auth", trades it for a token and replaces the slot's entry. Errors are kept inside
 * fetch_token's Result and become an empty optional at the public functions. The clock is a
 * parameter, and the shorter overload passes the system one.
 */
#include "cosmetics/session_token.hpp"

#include <chrono>
#include <limits>

#include "cosmetics/cape_server_error.hpp"
#include "cosmetics/proof_seam.hpp"
#include "net/http_client.hpp"
#include "util/clock.hpp"

namespace quarn {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Signed overflow is undefined in C++, and the lifetime comes from the network. Overflow needs
// both operands of one sign, so the sign of `b` tells which end to clamp to: kMax plus 1 stays
// kMax.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t out;
  if (__builtin_add_overflow(a, b, &out)) return b > 0 ? kMax : kMin;
  return out;
}

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t out;
  // Subtracting a negative number can only overflow upwards, so 0 minus kMin gives kMax.
  if (__builtin_sub_overflow(a, b, &out)) return b < 0 ? kMax : kMin;
  return out;
}

// Missing, fractional or out-of-range lifetimes count as none.
std::int64_t expires_in(const json::Value& body) {
  auto it = body.find("expiresIn");
  if (it == body.end()) return 0;
  // Unsigned values are tested first because is_number_integer is true for them too, and one above
  // kMax wouldn't fit the signed result. Negative lifetimes pass through and give a token that has
  // already expired.
  if (it->is_number_unsigned()) {
    auto u = it->get<std::uint64_t>();
    return u <= std::uint64_t(kMax) ? std::int64_t(u) : 0;
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return 0;
}

Result<std::string> fetch_token(const CosmeticsAuth& auth, const std::string& uuid,
                                const std::string& name, const std::string& access_token,
                                const std::function<std::int64_t()>& now_ms) {
  const ProofSeam& seam = *auth.proof;
  // Calling an empty std::function would throw, so the slot is tested first. auth.proof itself
  // must not be null.
  if (!seam.build_proof) return fail(Error::msg("No proof of identity can be made."));
  auto proof = TRY(seam.build_proof(auth, uuid, access_token, "auth"));
  json::Value body{{"name", name}, {"proof", proof}};
  auto reply = TRY(
      auth.client->send(HttpRequest::post(auth.endpoints.cosmetics.url("/v1/auth")).json(body)));
  if (!reply.success()) return fail(cape_server_error(reply));
  auto doc = TRY(reply.json());
  auto token = doc.is_object() ? doc.find("token") : doc.end();
  if (!doc.is_object() || token == doc.end() || !token->is_string())
    return fail(Error::msg("Quarn's cape server sent no token."));
  // The clock is read after the reply, so the lifetime in milliseconds counts from its arrival. A
  // lifetime of 0 still returns the token this once, but the next lookup finds it expired and
  // fetches again.
  CosmeticsSession entry{uuid, token->get<std::string>(),
                         saturating_add(now_ms(), expires_in(doc))};
  auth.session.entry.replace(entry);
  return entry.token;
}

}  // namespace

std::optional<std::string> cosmetics_token(const CosmeticsAuth& auth, const std::string& uuid,
                                           const std::string& name, const std::string& access_token,
                                           const std::function<std::int64_t()>& now_ms) {
  auto held = auth.session.entry.with_locked(
      [&](const std::optional<CosmeticsSession>& e) -> std::optional<std::string> {
        // The uuid is compared as text, so the same player written with and without dashes is a
        // miss. Exactly two hours left is a miss as well: a three-hour token is reused for just
        // under one hour.
        if (e && e->uuid == uuid &&
            saturating_sub(e->expires_at_ms, now_ms()) > kCosmeticsTokenMarginMs)
          return e->token;
        return std::nullopt;
      });
  if (held) return held;
  auto fetched = fetch_token(auth, uuid, name, access_token, now_ms);
  if (!fetched) return std::nullopt;
  return std::move(*fetched);
}

std::optional<std::string> cosmetics_token(const CosmeticsAuth& auth, const std::string& uuid,
                                           const std::string& name,
                                           const std::string& access_token) {
  return cosmetics_token(auth, uuid, name, access_token, unix_time_ms);
}

}  // namespace quarn
