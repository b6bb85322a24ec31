// Whole account flows through quarn-invoke against the loopback services,
// with the desktop's credential store (run inside a private keyring session).

#include <gtest/gtest.h>

#include "support/bare_session_bus.hpp"
#include "support/invoke_session.hpp"
#include "support/sealed_store_probe.hpp"
#include "support/sign_in_services.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

using namespace testing;
using json::Value;

// The sealed file opened with the key another Secret Service client finds.
std::string open_with_keyring_key(const std::filesystem::path& file) {
  // A file that can't be opened gives an empty string, so the checks on its contents fail with a
  // readable message.
  return open_sealed(secret_tool_lookup("app.quarn.launcher", "account-token-key"), read_text(file))
      .value_or("");
}

// Each InvokeSession is a process of its own. What lasts from one to the next is the home folder,
// the fake services and the desktop's keyring, so a second session shows what was really stored.
struct AccountFlows : ::testing::Test {
  SignInServices services;
  TempDir home;
  // Built from home, so it must be declared after it.
  std::filesystem::path data = home / "app.quarn.launcher";

  void SetUp() override { write_text(home / "endpoints.json", services.endpoints_json()); }

  // Arguments for every session: the fake services' addresses first, then whatever the test adds.
  std::vector<std::string> args(std::vector<std::string> extra = {}) {
    std::vector<std::string> a{"--endpoints", (home / "endpoints.json").string()};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  // Points the data folder into the temporary home, which is why files appear under data.
  std::vector<std::string> env(std::vector<std::string> extra = {}) {
    extra.push_back("XDG_DATA_HOME=" + home.path().string());
    return extra;
  }
};

TEST_F(AccountFlows, APlayersWholeLifeWithTheDesktopKeyring) {
  // The answers are used up in order across both processes: pending and the first grant for the
  // sign-in, the second grant for the first session's check, the third for the next process, and
  // invalid_grant for its second check.
  services.script(
      kTokenPath,
      {RawReply::text(400, R"({"error":"authorization_pending"})"),
       RawReply::text(200, R"({"access_token":"MSA-ACCESS-1","refresh_token":"MSA-REFRESH-1"})"),
       RawReply::text(200, R"({"access_token":"MSA-ACCESS-2","refresh_token":"MSA-REFRESH-2"})"),
       RawReply::text(200, R"({"access_token":"MSA-ACCESS-3","refresh_token":"MSA-REFRESH-3"})"),
       RawReply::text(400, R"({"error":"invalid_grant"})")});
  // A game token of one minute is due for refresh at once.
  services.answer(kLoginPath, 200, R"({"access_token":"MC-TOKEN-1","expires_in":60})");

  std::string printed;
  {
    InvokeSession first(args(), env());
    auto begun = first.call(1, "begin_sign_in");
    ASSERT_EQ(begun["ok"], true) << first.raw();
    EXPECT_EQ(
        begun["value"].dump(),
        R"({"expiresIn":900,"userCode":"ABCD-EFGH","verificationUri":"https://www.microsoft.com/link"})");
    auto account = first.wait_event("auth://success");
    ASSERT_FALSE(account.is_null()) << first.raw();
    EXPECT_EQ(account["uuid"], kProfileId);
    auto names = first.event_names();
    EXPECT_EQ(names, (std::vector<std::string>{"settings://changed", "auth://success"}));
    // The one real-time wait: the first poll goes out one interval (1 s) after the start.
    EXPECT_EQ(services.count(kTokenPath), 2u);

    EXPECT_EQ(first.call(2, "list_accounts")["value"].size(), 1u);
    // The game token has one minute left, under the ten-minute margin, so this check spends
    // MSA-REFRESH-1 and stores MSA-REFRESH-2.
    auto checked = first.call(3, "check_active_account");
    ASSERT_EQ(checked["ok"], true) << checked;
    EXPECT_EQ(checked["value"]["name"], "Steve");
    EXPECT_EQ(first.finish(), 0);
    printed = first.raw();
  }
  EXPECT_NE(services.requests(kTokenPath).back().body.find("refresh_token=MSA-REFRESH-1"),
            std::string::npos);
  const std::string plain = open_with_keyring_key(data / "accounts.secure");
  // The new refresh token has replaced the old one on disk. The game token is unchanged only
  // because the login service gives the same answer each time.
  EXPECT_NE(plain.find(R"("msa_refresh":"MSA-REFRESH-2")"), std::string::npos) << plain;
  EXPECT_NE(plain.find(R"("mc_token":"MC-TOKEN-1")"), std::string::npos);

  {
    // A new process finds the key in the keyring and the refresh token in the file.
    InvokeSession second(args(), env());
    EXPECT_EQ(second.call(1, "check_active_account")["ok"], true) << second.raw();
    EXPECT_NE(services.requests(kTokenPath).back().body.find("refresh_token=MSA-REFRESH-2"),
              std::string::npos);
    // The refreshed game token lives one minute as well, so a second check asks for a grant again
    // and meets the refusal.
    auto again = second.call(2, "check_active_account");
    EXPECT_EQ(
        again["error"],
        "SIGN_IN_AGAIN: Microsoft asked you to sign in again. Remove the account and add it back.");
    // The refusal leaves the account in place; removing it is the player's own step, after which
    // no account is active and the check returns null.
    EXPECT_EQ(second.call(3, "remove_account", Value{{"uuid", kProfileId}})["value"], nullptr);
    EXPECT_EQ(second.call(4, "list_accounts")["value"], Value::array());
    EXPECT_EQ(second.call(5, "check_active_account")["value"], nullptr);
    EXPECT_EQ(second.finish(), 0);
    printed += second.raw();
  }
  // Removal leaves a sealed file that still opens with the same key but holds an empty map.
  EXPECT_EQ(open_with_keyring_key(data / "accounts.secure"), "{}");
  // Prefixes without their numbers, so one entry covers every token of its kind in the output of
  // both sessions and in the plain files.
  for (const char* secret :
       {"MSA-ACCESS", "MSA-REFRESH", "MC-TOKEN", "USER-TOKEN", "XSTS-TOKEN", "DEVICE-CODE"}) {
    EXPECT_EQ(printed.find(secret), std::string::npos) << secret;
    EXPECT_EQ(read_text(data / "settings.json").find(secret), std::string::npos) << secret;
    EXPECT_EQ(read_text(data / "accounts.json").find(secret), std::string::npos) << secret;
  }
}

TEST_F(AccountFlows, MemoryCredentialsLastOneRun) {
  {
    // The inner scope ends this process, and its in-memory credentials go with it.
    InvokeSession run(args({"--credentials", "memory"}), env());
    ASSERT_EQ(run.call(1, "begin_sign_in")["ok"], true) << run.raw();
    ASSERT_FALSE(run.wait_event("auth://success").is_null()) << run.raw();
    EXPECT_EQ(run.call(2, "check_active_account")["value"]["uuid"], kProfileId);
  }
  InvokeSession later(args({"--credentials", "memory"}), env());
  // The account is still on the list in the shared home, but its secret can't be recovered, so the
  // player is asked to sign in again.
  EXPECT_EQ(later.call(1, "check_active_account")["error"],
            "SIGN_IN_AGAIN: This account's sign-in expired. Remove it and sign in again.");
}

TEST_F(AccountFlows, AnUnreachableKeyringFailsLoudlyAndKeepsTheSealedFile) {
  std::filesystem::create_directories(data);
  // Filler that only has to come back unchanged; the checks at the end compare it byte for byte.
  const std::string sealed(64, '\x5a');
  write_text(data / "accounts.secure", sealed);
  write_text(data / "accounts.json", R"([{"uuid":"old","name":"Old","addedAt":1}])");
  // No socket is created at this path, so connecting to the session bus fails.
  const std::string no_bus = "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home / "no-bus").string();

  InvokeSession run(args(), env({no_bus}));
  const std::string prefix = "Secure storage is unavailable: ";
  auto checked = run.call(1, "check_active_account");
  // rfind with position 0 tests for a prefix. The text after it comes from the failed connection
  // and is not compared.
  EXPECT_EQ(checked["error"].get<std::string>().rfind(prefix, 0), 0u) << checked;
  // An unreachable bus doesn't stop the sign-in from starting; the failure arrives later as an
  // event. With a bus that has no keyring on it, begin_sign_in itself refuses.
  ASSERT_EQ(run.call(2, "begin_sign_in")["ok"], true) << run.raw();
  auto error = run.wait_event("auth://error");
  ASSERT_TRUE(error.is_string()) << run.raw();
  EXPECT_EQ(error.get<std::string>().rfind(prefix, 0), 0u) << error;
  // The process has to end before the files are read, so that no late write is missed.
  run.finish();
  EXPECT_EQ(read_text(data / "accounts.secure"), sealed);
  EXPECT_EQ(read_text(data / "accounts.json"), R"([{"uuid":"old","name":"Old","addedAt":1}])");
}

TEST_F(AccountFlows, WithoutAnyKeyringSigningInSaysWhatToInstallAndWritesNothing) {
  // A working session bus on which no Secret Service answers, unlike the missing bus in the test
  // above.
  BareSessionBus bus;
  const std::string install_one =
      "Quarn keeps the key to your sign-in in the desktop's keyring (the Secret Service), and no "
      "keyring answers on this desktop. Install one, such as GNOME Keyring (the gnome-keyring "
      "package), or start KWallet or KeePassXC with its Secret Service on, then try again.";
  {
    InvokeSession run(args(), env({bus.env()}));
    EXPECT_EQ(run.call(1, "begin_sign_in")["error"], install_one) << run.raw();
    EXPECT_EQ(run.finish(), 0);
  }
  // Refused before Microsoft's page: no code was asked for, no token came.
  EXPECT_EQ(services.count(kDeviceCodePath), 0u);
  EXPECT_FALSE(std::filesystem::exists(data / "accounts.secure"));
  EXPECT_FALSE(std::filesystem::exists(data / "accounts.json"));

  // Accounts sealed under a keyring that has since gone say the same and stay.
  std::filesystem::create_directories(data);
  const std::string sealed(64, '\x5a');
  write_text(data / "accounts.secure", sealed);
  write_text(data / "accounts.json", R"([{"uuid":"old","name":"Old","addedAt":1}])");
  // A fresh process, now with sealed accounts already on disk.
  InvokeSession later(args(), env({bus.env()}));
  EXPECT_EQ(later.call(1, "check_active_account")["error"], install_one) << later.raw();
  EXPECT_EQ(later.finish(), 0);
  EXPECT_EQ(read_text(data / "accounts.secure"), sealed);
  EXPECT_EQ(read_text(data / "accounts.json"), R"([{"uuid":"old","name":"Old","addedAt":1}])");
}

}  // namespace
}  // namespace quarn
