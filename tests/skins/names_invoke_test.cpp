// A name change through quarn-invoke after a real sign-in: the stored
// account follows, and no token is left anywhere in the open.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/invoke_session.hpp"
#include "support/sign_in_services.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using json::Value;

// Scripts the login and rename answers with a token of known text, drives sign-in and change_name
// through one session, then searches what is left. The session needs endpoints.json written before
// it starts, and it is finished before the folder is walked, so the file list shows the final
// state. That list serves both the account check and the search for secrets.
TEST(NamesInvoke, ChangeNameUpdatesTheStoredAccountAndLeavesNoTokenBehind) {
  SignInServices services;
  TempDir home;
  services.answer(kLoginPath, 200, R"({"access_token":"MC-SECRET-NAMES","expires_in":86400})");
  services.answer(
      "/minecraft/profile/name/Alex_2", 200,
      std::string(R"({"id":")") + kProfileId + R"(","name":"Alex_2","skins":[],"capes":[]})");
  write_text(home / "endpoints.json", services.endpoints_json());
  InvokeSession session(
      {"--endpoints", (home / "endpoints.json").string(), "--credentials", "memory"},
      {"XDG_DATA_HOME=" + home.path().string()});
  ASSERT_EQ(session.call(1, "begin_sign_in")["ok"], true);
  ASSERT_FALSE(session.wait_event("auth://success").is_null()) << session.raw();

  // The padded name must reach the service trimmed: the answer is scripted for the path ending in
  // Alex_2, and the request count below looks at that path alone.
  Value renamed = session.call(2, "change_name", {{"name", "  Alex_2 "}});
  ASSERT_EQ(renamed["ok"], true) << renamed;
  EXPECT_EQ(renamed["value"]["name"], "Alex_2");
  auto put = services.requests("/minecraft/profile/name/Alex_2");
  ASSERT_EQ(put.size(), 1u);
  EXPECT_EQ(put[0].header("Authorization"), "Bearer MC-SECRET-NAMES");
  EXPECT_EQ(session.finish(), 0);

  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(home.path()))
    if (entry.is_regular_file()) files.push_back(entry.path());
  // Counting the matches keeps the loop from passing with nothing checked when no accounts.json
  // exists.
  std::size_t account_files = 0;
  for (const auto& file : files) {
    if (file.filename() != "accounts.json") continue;
    ++account_files;
    Value accounts = Value::parse(read_text(file));
    ASSERT_EQ(accounts.size(), 1u) << accounts;
    EXPECT_EQ(accounts[0]["name"], "Alex_2");
    EXPECT_EQ(accounts[0]["uuid"], kProfileId);
  }
  EXPECT_EQ(account_files, 1u);

  for (const char* secret :
       {"MC-SECRET-NAMES", "MSA-ACCESS-1", "MSA-REFRESH-1", "USER-TOKEN-1", "XSTS-TOKEN-1"}) {
    // The session's raw text is searched as well, so a token in the output fails just like one on
    // disk.
    EXPECT_EQ(session.raw().find(secret), std::string::npos) << secret;
    for (const auto& file : files)
      EXPECT_EQ(read_text(file).find(secret), std::string::npos) << secret << " in " << file;
  }
}

}  // namespace
}  // namespace quarn
