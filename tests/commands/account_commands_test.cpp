/*
 * Drives the account commands by name through a test app and checks both the JSON replies and what
 * they leave behind: the account list, the sealed secrets, the active account in the settings, and
 * the change events. Each test starts with three accounts on disk and an in-memory credential
 * store. Removal touches several of these stores, so the failure tests check that an error in an
 * earlier one leaves the settings alone.
 */
#include <gtest/gtest.h>

#include "auth/accounts.hpp"
#include "auth/secret_store.hpp"
#include "commands/contexts.hpp"
#include "platform/memory_credentials.hpp"
#include "state/settings_store.hpp"
#include "support/stored_secrets.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

using json::Value;
using testing::read_text;
using testing::write_text;

struct AccountCommands : ::testing::Test {
  testing::TestApp app{false};
  // Initialised from app, so it must stay declared after it.
  std::filesystem::path dir = app.state->data_dir;

  void SetUp() override {
    // Replaced before any secret is stored, so sealing relies on this store and a test can later
    // make it unavailable.
    app.state->credentials = std::make_shared<MemoryCredentialStore>();
    ASSERT_TRUE(save_accounts(dir, {Account{"a", "Alex", 1, "http://s/a", "SLIM"},
                                    Account{"b", "Bea", 2, std::nullopt, std::nullopt},
                                    Account{"c", "Cy", 3, std::nullopt, std::nullopt}}));
  }
  std::optional<std::string> active() { return clone_settings(folders(*app.state)).active_account; }
  // Counts since the fixture was built. The tests' own change_settings calls add nothing to it;
  // only the commands do.
  std::size_t settings_events() { return app.shell->events_named("settings://changed").size(); }
  Reply remove(const std::string& uuid) {
    return app.invoke("remove_account", Value{{"uuid", uuid}});
  }
};

// The exact text is compared, which also fixes the key order and that absent skin fields are sent
// as null instead of being left out.
TEST_F(AccountCommands, ListsInFileOrder) {
  auto r = app.invoke("list_accounts");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(
      r.json,
      R"([{"uuid":"a","name":"Alex","addedAt":1,"skinUrl":"http://s/a","skinVariant":"SLIM"},)"
      R"({"uuid":"b","name":"Bea","addedAt":2,"skinUrl":null,"skinVariant":null},)"
      R"({"uuid":"c","name":"Cy","addedAt":3,"skinUrl":null,"skinVariant":null}])");
  std::filesystem::remove(dir / "accounts.json");
  // A missing file counts as an empty list, not as an error.
  EXPECT_EQ(app.invoke("list_accounts").json, "[]");
}

TEST_F(AccountCommands, SetActiveAccount) {
  // Uuids are matched with case: "A" is not the stored "a". The refusal comes before anything is
  // saved or announced.
  auto unknown = app.invoke("set_active_account", Value{{"uuid", "A"}});
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.json, R"("Unknown account")");
  EXPECT_FALSE(std::filesystem::exists(dir / "settings.json"));
  EXPECT_EQ(settings_events(), 0u);

  for (int i = 0; i < 2; ++i) {  // the second time changes nothing and is stored all the same
    auto r = app.invoke("set_active_account", Value{{"uuid", "b"}});
    ASSERT_TRUE(r.ok) << r.json;
    EXPECT_EQ(r.json, "null");
  }
  EXPECT_EQ(active(), "b");
  EXPECT_NE(read_text(dir / "settings.json").find(R"("activeAccount": "b")"), std::string::npos);
  EXPECT_EQ(settings_events(), 2u);
  EXPECT_FALSE(app.invoke("set_active_account").ok);
}

TEST_F(AccountCommands, RemovingTheActiveAccountActivatesTheFirstLeft) {
  // Only b and c get secrets, so the checks below can tell that removing b takes its own secret
  // and leaves the other.
  ASSERT_TRUE(testing::store_secrets(secret_store(*app.state), {{"b", Secret{"r", "t", 1, "x"}},
                                                                {"c", Secret{"r", "t", 1, "x"}}}));
  app.change_settings([&](Settings& s) { s.active_account = "b"; });
  ASSERT_TRUE(remove("b").ok);
  // With b gone the list is a, c, and the first of them takes over.
  EXPECT_EQ(active(), "a");
  EXPECT_EQ(load_accounts(dir).size(), 2u);
  EXPECT_EQ(load_secrets(secret_store(*app.state)).count("b"), 0u);
  EXPECT_EQ(load_secrets(secret_store(*app.state)).count("c"), 1u);
  EXPECT_EQ(settings_events(), 1u);

  ASSERT_TRUE(remove("c").ok);  // not the active one
  EXPECT_EQ(active(), "a");
  // The event is sent although the active account stayed the same.
  EXPECT_EQ(settings_events(), 2u);
  ASSERT_TRUE(remove("a").ok);
  // No account is left to take over, so the setting is cleared; the list file stays, holding an
  // empty array.
  EXPECT_EQ(active(), std::nullopt);
  EXPECT_EQ(read_text(dir / "accounts.json"), "[]");
}

TEST_F(AccountCommands, RemovingLeavesTheSealedFileAloneWhenThereIsNothingToRemove) {
  ASSERT_TRUE(testing::store_secrets(secret_store(*app.state), {{"b", Secret{"r", "t", 1, "x"}}}));
  const std::string sealed = read_text(dir / "accounts.secure");
  ASSERT_TRUE(remove("a").ok);
  // An unknown uuid is no error: the removal succeeds and still sends its event, which makes two
  // below.
  ASSERT_TRUE(remove("nobody").ok);
  EXPECT_EQ(read_text(dir / "accounts.secure"), sealed);
  EXPECT_EQ(load_accounts(dir).size(), 2u);
  EXPECT_EQ(settings_events(), 2u);
}

// The records of a stand first and last, around b. Stopping at the first match would leave the
// later one, and b could not be the only account left and the active one.
TEST_F(AccountCommands, TwoRecordsOfOneUuidAreBothRemoved) {
  ASSERT_TRUE(save_accounts(dir, {Account{"a", "Alex", 1, std::nullopt, std::nullopt},
                                  Account{"b", "Bea", 2, std::nullopt, std::nullopt},
                                  Account{"a", "Alex2", 3, std::nullopt, std::nullopt}}));
  auto set = app.invoke("set_active_account", Value{{"uuid", "a"}});
  ASSERT_TRUE(set.ok);
  ASSERT_TRUE(remove("a").ok);
  auto left = load_accounts(dir);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].uuid, "b");
  EXPECT_EQ(active(), "b");
}

TEST_F(AccountCommands, ADamagedListIsNeverWrittenOver) {
  // The list is well-formed JSON apart from the UTF-8 byte order mark in front, which is enough
  // for the removal to refuse it.
  const std::string damaged = "\xEF\xBB\xBF[{\"uuid\":\"a\",\"name\":\"Alex\",\"addedAt\":1}]";
  write_text(dir / "accounts.json", damaged);
  auto r = remove("a");
  EXPECT_FALSE(r.ok);
  // The reply is a JSON string, so it is parsed first; rfind from position 0 then tests only the
  // prefix, leaving the parser's own wording open.
  EXPECT_EQ(Value::parse(r.json).get<std::string>().rfind("Unexpected data: ", 0), 0u) << r.json;
  EXPECT_EQ(read_text(dir / "accounts.json"), damaged);
  EXPECT_EQ(settings_events(), 0u);
}

TEST_F(AccountCommands, AnUnavailableKeyStopsTheRemovalBeforeTheSettings) {
  ASSERT_TRUE(testing::store_secrets(secret_store(*app.state), {{"a", Secret{"r", "t", 1, "x"}}}));
  const std::string sealed = read_text(dir / "accounts.secure");
  // The cast holds because SetUp installed this type. The store is made unavailable only now,
  // since storing the secret above needs it working.
  std::static_pointer_cast<MemoryCredentialStore>(app.state->credentials)
      ->make_unavailable("locked");
  app.change_settings([&](Settings& s) { s.active_account = "a"; });
  auto r = remove("a");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.json, R"("Secure storage is unavailable: locked")");
  EXPECT_EQ(read_text(dir / "accounts.secure"), sealed);
  // Still a, so the failure came before the step that picks another active account.
  EXPECT_EQ(active(), "a");
}

TEST_F(AccountCommands, CancelWithNothingPendingRepliesNull) {
  auto r = app.invoke("cancel_sign_in");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.json, "null");
}

TEST_F(AccountCommands, CheckActiveAccount) {
  std::filesystem::remove(dir / "accounts.json");
  auto none = app.invoke("check_active_account");
  ASSERT_TRUE(none.ok);
  EXPECT_EQ(none.json, "null");

  ASSERT_TRUE(save_accounts(dir, {Account{"a", "Alex", 1, std::nullopt, std::nullopt}}));
  // The account is listed but has no stored secret, and that is reported as an expired sign-in. No
  // active account was chosen here either, yet the only one listed is checked.
  auto expired = app.invoke("check_active_account");
  EXPECT_FALSE(expired.ok);
  EXPECT_EQ(expired.json,
            R"("SIGN_IN_AGAIN: This account's sign-in expired. Remove it and sign in again.")");
}

}  // namespace
}  // namespace quarn
