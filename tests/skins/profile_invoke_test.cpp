// The skins page's profile commands through quarn-invoke, after a real
// sign-in, with textures from a loopback https host: what a repeated view
// costs, wearing and keeping a skin, and that no secret of the way reaches
// the output or the data folder.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "skins/skin_png.hpp"
#include "support/invoke_session.hpp"
#include "support/png_header.hpp"
#include "support/sign_in_services.hpp"
#include "support/temp_dir.hpp"
#include "support/test_png.hpp"
#include "support/tls_server.hpp"

namespace quarn {
namespace {

using namespace testing;
using json::Value;

// Follows one player through a running session: sign in, view the profile twice, import and apply
// a skin, then save the one being worn. Two different images tell the steps apart, since a data
// URL in a reply shows which texture it came from. The request counts are read after sign-in and
// compared with later ones to show which steps hit the network and which used the cache. The
// search for secrets comes last, after the session has ended.
TEST(ProfileInvoke, APlayerViewsWearsAndKeepsTheirSkin) {
  SignInServices services;
  TlsServer textures;
  TempDir home;
  const std::string worn = png_header(64, 64, "worn skin");
  const std::string uploaded = testing::solid_png(64, 32, 0x22446688);
  textures.serve("/worn.png", worn);
  textures.serve("/uploaded.png", uploaded);
  textures.serve("/cape.png", "cape");
  // The skin address is written with http although the texture host speaks https, so the commands
  // must switch the scheme to get the image. The cape address is https already.
  const auto profile = [&](const std::string& skin) {
    return fmt::format(
        R"({{"id":"{}","name":"Steve","skins":[{{"id":"s","state":"ACTIVE","url":"http://127.0.0.1:{}/{}","variant":"slim"}}],)"
        R"("capes":[{{"id":"c","state":"ACTIVE","url":"{}","alias":"Migrator"}}]}})",
        kProfileId, textures.port(), skin, textures.url("/cape.png"));
  };
  services.answer(kLoginPath, 200, R"({"access_token":"MC-SECRET-TOKEN","expires_in":86400})");
  services.answer(kProfilePath, 200, profile("worn.png"));
  services.answer("/minecraft/profile/skins", 200, profile("uploaded.png"));
  write_text(home / "endpoints.json", services.endpoints_json());
  write_text(home / "picked.png", uploaded);
  InvokeSession session({"--endpoints", (home / "endpoints.json").string(), "--ca-file",
                         textures.ca_file(), "--credentials", "memory"},
                        {"XDG_DATA_HOME=" + home.path().string()});
  int id = 1;
  ASSERT_EQ(session.call(id++, "begin_sign_in")["ok"], true);
  ASSERT_FALSE(session.wait_event("auth://success").is_null()) << session.raw();
  // Baselines, because sign-in may have made requests of its own.
  const auto profile_requests = services.count(kProfilePath);
  const auto texture_requests = textures.requests().size();

  auto first = session.call(id++, "get_profile");
  ASSERT_EQ(first["ok"], true) << first;
  EXPECT_EQ(first["value"]["skinDataUrl"], png_data_url(worn));
  EXPECT_EQ(first["value"]["capes"][0]["dataUrl"], png_data_url("cape"));
  // One request for the skin and one for the cape. The second view asks for the profile again but
  // adds no texture request.
  EXPECT_EQ(textures.requests().size(), texture_requests + 2);
  auto again = session.call(id++, "get_profile");
  ASSERT_EQ(again["ok"], true) << again;
  EXPECT_EQ(again["value"], first["value"]);
  EXPECT_EQ(services.count(kProfilePath), profile_requests + 2);
  EXPECT_EQ(textures.requests().size(), texture_requests + 2);

  auto imported = session.call(
      id++, "import_skin",
      {{"path", (home / "picked.png").string()}, {"name", "Mine"}, {"model", "classic"}});
  ASSERT_EQ(imported["ok"], true) << imported;
  auto applied = session.call(id++, "apply_skin", {{"id", imported["value"]["id"]}});
  ASSERT_EQ(applied["ok"], true) << applied;
  // The view comes from the answer to the upload, which names uploaded.png.
  EXPECT_EQ(applied["value"]["skinDataUrl"], png_data_url(uploaded));
  EXPECT_EQ(services.count("/minecraft/profile/skins"), 1u);

  // The profile path still answers with worn.png, so saving yields that skin, in its slim model,
  // and not the one just applied.
  auto saved = session.call(id++, "save_current_skin");
  ASSERT_EQ(saved["ok"], true) << saved;
  EXPECT_EQ(saved["value"]["name"], "Steve's skin");
  EXPECT_EQ(saved["value"]["model"], "slim");
  EXPECT_EQ(saved["value"]["dataUrl"], png_data_url(worn));
  // Once for the first view and once for saving, which downloads again despite the cached copy.
  EXPECT_EQ(textures.count("/worn.png"), 2u);
  EXPECT_EQ(session.call(id++, "list_skins")["value"].size(), 2u);
  EXPECT_EQ(session.finish(), 0);

  for (const char* secret :
       {"MC-SECRET-TOKEN", "MSA-ACCESS-1", "MSA-REFRESH-1", "USER-TOKEN-1", "XSTS-TOKEN-1"}) {
    EXPECT_EQ(session.raw().find(secret), std::string::npos) << secret;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
      if (!entry.is_regular_file()) continue;
      // Read as binary so that image files are searched byte for byte too.
      std::ifstream in(entry.path(), std::ios::binary);
      std::string text{std::istreambuf_iterator<char>(in), {}};
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << entry.path();
    }
  }
}

}  // namespace
}  // namespace quarn
