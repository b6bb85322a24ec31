/*
 * Checks that a page and its Content-Security-Policy are completed together: placeholders in the
 * HTML become nonces, and the policy names those same nonces. complete_page takes its nonces from
 * a source passed in, so a counting one makes the results exact. The real source, random_nonce, is
 * checked on its own at the end.
 */
#include "ui/content_policy.hpp"

#include <gtest/gtest.h>

#include <charconv>

#include "ui/app_config.hpp"

namespace quarn {
namespace {

// Gives 1, 2, 3 and so on. The count lives in the returned function, so each test starts at 1
// again.
NonceSource counting() {
  return [n = 0]() mutable { return std::to_string(++n); };
}

TEST(PagePolicy, EveryPlaceholderGetsItsOwnNonceNamedInItsDirective) {
  const ContentPolicy policy{
      {"default-src", {"'self'"}}, {"script-src", {"'self'"}}, {"style-src", {"'unsafe-inline'"}}};
  const std::string_view global[] = {"'sha256-g'"};
  const std::string_view page[] = {"'sha256-p'"};
  // Both style placeholders are filled before the script one, so the script gets 3 although it
  // stands between them.
  auto done = complete_page(
      "<style nonce=\"__QUARN_STYLE_NONCE__\"></style><script nonce=\"__QUARN_SCRIPT_NONCE__\">"
      "</script><style nonce=\"__QUARN_STYLE_NONCE__\"></style>",
      policy, global, page, counting());
  EXPECT_EQ(done.html,
            "<style nonce=\"1\"></style><script nonce=\"3\"></script><style nonce=\"2\"></style>");
  // The hashes go to script-src, global ones first. style-src had no 'self' and gains it along
  // with its nonces, while default-src stays as it was.
  EXPECT_EQ(done.policy,
            "default-src 'self'; script-src 'self' 'nonce-3' 'sha256-g' 'sha256-p'; "
            "style-src 'unsafe-inline' 'self' 'nonce-1' 'nonce-2'");
}

TEST(PagePolicy, ThePolicyOfAPageWithoutInlineElementsIsTheBaseOne) {
  auto done = complete_page("<p>plain</p>", app_content_policy(), {}, {}, counting());
  EXPECT_EQ(done.html, "<p>plain</p>");
  EXPECT_EQ(done.policy, policy_text(app_content_policy()));
}

TEST(PagePolicy, TheAppPolicyNamesTheLocalSchemesAndNoRemoteScript) {
  const std::string text = policy_text(app_content_policy());
  // The start and the end are pinned; the remote image hosts between them may change without
  // touching this test.
  EXPECT_TRUE(
      text.starts_with("default-src 'self'; script-src 'self'; style-src 'self' "
                       "'unsafe-inline'; font-src 'self' data:; img-src 'self' data: blob: "
                       "asset: https://"));
  EXPECT_TRUE(text.ends_with(
      "; media-src 'self' asset: blob:; connect-src 'self' asset:; worker-src 'self' blob:; "
      "object-src 'none'; base-uri 'none'; form-action 'none'"))
      << text;
}

TEST(PagePolicy, NoncesAreDecimal64BitNumbers) {
  const std::string a = random_nonce(), b = random_nonce();
  EXPECT_NE(a, b);
  std::uint64_t v = 0;
  // Reading into 64 unsigned bits fails on a sign or on overflow, and the check on end refuses
  // anything left after the digits.
  auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), v);
  EXPECT_TRUE(ec == std::errc() && end == a.data() + a.size()) << a;
}

}  // namespace
}  // namespace quarn
