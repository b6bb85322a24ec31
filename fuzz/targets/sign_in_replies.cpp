// The sign-in services' answers: the device code, the token endpoint's
// tokens and refusals, the Xbox and XSTS answers (and an XSTS refusal's
// code), the game services' login and the player's profile. The first byte
// picks the answer; the rest is its body.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "auth/device_code.hpp"
#include "auth/profile.hpp"
#include "auth/xbox.hpp"
#include "net/http_client.hpp"
#include "support/record_checks.hpp"

namespace {

using namespace quarn;

void check_device_code(const HttpResponse& r) {
  auto code = parse_device_code(r);
  if (!code) return;
  SignInStart start{code->user_code, code->verification_uri, code->expires_in};
  const std::string page = json::text_of(start);
  fuzz::expect(json::parse_document(page).has_value(), "the sign-in start is not JSON", page);
}

void check_profile(const HttpResponse& r) {
  auto profile = parse_mc_profile(r);
  if (!profile) return;
  if (const McSkin* skin = active_skin(*profile))
    fuzz::expect(skin->state == "ACTIVE", "an active skin that is not active");
}

}  // namespace

extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  HttpResponse r;
  r.status = 200;
  r.body.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 7) {
    case 0:
      check_device_code(r);
      break;
    case 1:
      (void)parse_oauth_error(r);
      break;
    case 2:
      (void)parse_msa_tokens(r);
      break;
    case 3:
      (void)parse_xbox_resp(r);
      break;
    case 4:
      (void)xsts_error_message(xsts_error_code(r.body));
      break;
    case 5:
      (void)parse_mc_login(r.body);
      break;
    default:
      check_profile(r);
      break;
  }
  return 0;
}
