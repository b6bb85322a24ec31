// The cosmetics commands through quarn-invoke, after a real sign-in: what the
// skins page does, and that no secret of the way reaches the output or the
// data folder.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/cosmetics_service.hpp"
#include "support/invoke_session.hpp"
#include "support/sign_in_services.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

using namespace testing;
using json::Value;

TEST(CosmeticsInvoke, APlayerPicksAPresetSeesItAndDeletesTheirData) {
  SignInServices services;
  CosmeticsService cosmetics;
  TempDir home;
  services.answer(kLoginPath, 200, R"({"access_token":"MC-SECRET-TOKEN","expires_in":86400})");
  services.answer(kCertificatesPath, 200, certificates_json());
  cosmetics.require_key(player_keys().public_der);
  Value endpoints = Value::parse(services.endpoints_json());
  endpoints.update(Value::parse(cosmetics.endpoints_json()));
  write_text(home / "endpoints.json", endpoints.dump());
  InvokeSession session(
      {"--endpoints", (home / "endpoints.json").string(), "--credentials", "memory"},
      {"XDG_DATA_HOME=" + home.path().string()});
  int id = 1;
  ASSERT_EQ(session.call(id++, "begin_sign_in")["ok"], true);
  ASSERT_FALSE(session.wait_event("auth://success").is_null()) << session.raw();

  auto status = session.call(id++, "cosmetics_status");
  ASSERT_EQ(status["ok"], true) << status;
  EXPECT_EQ(status["value"]["cape"], nullptr);
  EXPECT_EQ(status["value"]["presets"][0]["slug"], "aurora");

  auto picked = session.call(id++, "set_quarn_cape", {{"preset", "aurora"}});
  ASSERT_EQ(picked["ok"], true) << picked;
  EXPECT_EQ(picked["value"], sample_cape());
  status = session.call(id++, "cosmetics_status");
  EXPECT_EQ(status["value"]["cape"], sample_cape()) << status;
  EXPECT_EQ(cosmetics.requests(std::string("/v1/players/") + kProfileId).size(), 2u);

  auto deleted = session.call(id++, "delete_quarn_data");
  ASSERT_EQ(deleted["ok"], true) << deleted;
  EXPECT_EQ(deleted["value"], nullptr);
  EXPECT_EQ(session.call(id++, "cosmetics_status")["value"]["cape"], nullptr);
  EXPECT_EQ(session.finish(), 0);
  EXPECT_EQ(cosmetics.refusals(), std::vector<std::string>{});

  std::vector<std::string> secrets{"MC-SECRET-TOKEN", "MSA-ACCESS-1", "MSA-REFRESH-1",
                                   "PRIVATE KEY"};
  const auto& pem = player_keys().private_pem;
  secrets.push_back(pem.substr(pem.find('\n') + 1, 40));
  for (const auto& r : cosmetics.requests())
    if (!r.body.empty()) secrets.push_back(Value::parse(r.body)["proof"]["signature"]);
  ASSERT_EQ(secrets.size(), 5u + 2u);
  std::size_t accounts_files = 0;
  for (const auto& secret : secrets) {
    EXPECT_EQ(session.raw().find(secret), std::string::npos) << secret;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
      if (!entry.is_regular_file()) continue;
      accounts_files += entry.path().filename() == "accounts.json";
      std::ifstream in(entry.path(), std::ios::binary);
      std::string text{std::istreambuf_iterator<char>(in), {}};
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << entry.path();
    }
  }
  EXPECT_EQ(accounts_files, secrets.size());  // the data folder was among the files read
}

}  // namespace
}  // namespace quarn
