/*
 * Checks how account secrets are sealed into a file and read back, with the key held in a
 * credential store. The fixture puts an in-memory store behind the app and keeps a handle to it,
 * so a test can remove, damage or block the key, or rewrite the file's bytes, and then see what
 * the app makes of it. Loading turns trouble into an empty map, while saving, updating and plain
 * reading report it as an error. The tests without the fixture cover the JSON text and key
 * creation alone.
 */
#include "auth/secret_store.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "commands/contexts.hpp"
#include "platform/memory_credentials.hpp"
#include "support/sealed_store_probe.hpp"
#include "support/stored_secrets.hpp"
#include "support/test_state.hpp"
#include "util/base64.hpp"

namespace quarn {
namespace {

using testing::open_sealed;
using testing::read_text;
using testing::write_text;

struct SealedStore : ::testing::Test {
  testing::TestApp app{false};
  std::shared_ptr<MemoryCredentialStore> keys = std::make_shared<MemoryCredentialStore>();
  // Must stay below app, because members are initialised in declaration order and this one reads
  // app.state.
  std::filesystem::path file = app.state->data_dir / "accounts.secure";

  void SetUp() override { app.state->credentials = keys; }

  // Dereferences without a check, so call it only once a save or load has created the key.
  std::string key_text() { return *keys->get(kKeyService, kKeyUser); }

  SecretMap two() {
    return {{"u1", Secret{"r1", "t1", 1700000000000, "x1"}}, {"u2", Secret{"r2", "t2", -5, ""}}};
  }
};

// The 30 bytes are a 12-byte nonce, the 2 bytes of {} and a 16-byte tag; the 44 characters are a
// 32-byte key in base64.
TEST_F(SealedStore, SealsCompactJsonUnderAFreshNonceThatAnyImplementationOpens) {
  ASSERT_TRUE(testing::store_secrets(secret_store(*app.state), {}));
  EXPECT_EQ(read_text(file).size(), 30u);
  EXPECT_EQ(key_text().size(), 44u);
  EXPECT_EQ(open_sealed(key_text(), read_text(file)), "{}");

  ASSERT_TRUE(testing::store_secrets(secret_store(*app.state), two()));
  const std::string first = read_text(file);
  ASSERT_TRUE(testing::store_secrets(secret_store(*app.state), two()));
  const std::string second = read_text(file);
  // Map and key are the same for both saves, so the leading 12 bytes differ only if each save
  // draws a new nonce.
  EXPECT_NE(first.substr(0, 12), second.substr(0, 12));
  EXPECT_EQ(
      open_sealed(key_text(), second),
      R"({"u1":{"msa_refresh":"r1","mc_token":"t1","mc_expires_at":1700000000000,"xuid":"x1"},)"
      R"("u2":{"msa_refresh":"r2","mc_token":"t2","mc_expires_at":-5,"xuid":""}})");
  EXPECT_EQ(load_secrets(secret_store(*app.state)), two());
  // Nothing of a secret is readable in the file.
  EXPECT_EQ(second.find("r1"), std::string::npos);
}

TEST_F(SealedStore, AFlippedBitAnywhereReadsAsEmpty) {
  ASSERT_TRUE(testing::store_secrets(secret_store(*app.state), {{"u", Secret{"r", "t", 1, "x"}}}));
  const std::string good = read_text(file);
  // One bit in every byte: nonce, ciphertext and tag alike.
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::string bad = good;
    bad[i] = static_cast<char>(bad[i] ^ (1 << (i % 8)));
    write_text(file, bad);
    ASSERT_TRUE(load_secrets(secret_store(*app.state)).empty()) << "byte " << i;
  }
  // With the good bytes back the entry loads again, so the failed loads above left the key alone.
  write_text(file, good);
  EXPECT_EQ(load_secrets(secret_store(*app.state)).size(), 1u);
}

TEST_F(SealedStore, ShortFilesAndTheCredentialStore) {
  write_text(file, std::string(12, 'x'));
  EXPECT_TRUE(load_secrets(secret_store(*app.state)).empty());
  EXPECT_EQ(keys->calls(), 0u);  // not even asked
  std::filesystem::remove(file);
  EXPECT_TRUE(load_secrets(secret_store(*app.state)).empty());
  EXPECT_EQ(keys->calls(), 0u);

  // 27 bytes is still one short of nonce plus tag (12 + 16), yet unlike the 12-byte file it gets
  // as far as asking for the key, which creates one.
  write_text(file, std::string(27, 'x'));
  EXPECT_TRUE(load_secrets(secret_store(*app.state)).empty());
  EXPECT_EQ(key_text().size(), 44u);  // created on that load
}

TEST_F(SealedStore, ALostKeyIsReplacedAndTheOldFileReadsAsEmpty) {
  ASSERT_TRUE(testing::store_secrets(secret_store(*app.state), two()));
  const std::string old_key = key_text();
  keys->remove(kKeyService, kKeyUser);
  EXPECT_TRUE(load_secrets(secret_store(*app.state)).empty());
  EXPECT_NE(key_text(), old_key);
}

TEST_F(SealedStore, ADamagedKeyIsNeverReplaced) {
  // 31, 32 and 33 bytes all encode to 44 characters, so the text's length can't tell a good key
  // from a bad one; the decoded size must be checked. The last entry is a good key spoilt by a
  // trailing newline.
  const std::string damaged[] = {base64_encode(std::string(31, 'k')),
                                 base64_encode(std::string(33, 'k')), "not base64 at all!!",
                                 base64_encode(std::string(32, 'k')) + "\n"};
  for (const auto& text : damaged) {
    ASSERT_TRUE(testing::store_secrets(secret_store(*app.state), two()));
    ASSERT_TRUE(keys->set(kKeyService, kKeyUser, text));
    auto saved = testing::store_secrets(secret_store(*app.state), {});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().display(), "Secure storage key is damaged");
    EXPECT_TRUE(load_secrets(secret_store(*app.state)).empty());
    EXPECT_EQ(key_text(), text);
    // Without this the next round's first save would meet the damaged key and fail.
    keys->remove(kKeyService, kKeyUser);
  }
}

TEST_F(SealedStore, PlainTextRules) {
  struct Case {
    const char* plain;
    std::size_t secrets;
  };
  // Outer spaces and unknown fields are accepted, and a repeated account counts once. A missing
  // field, a repeated field, a number given as text or anything after the object rejects the whole
  // text, which loads as 0 secrets.
  const Case cases[] = {
      {R"( {"a":{"msa_refresh":"r","mc_token":"t","mc_expires_at":1,"xuid":"x","more":1}} )", 1},
      {R"({"a":{"msa_refresh":"r","mc_token":"t","mc_expires_at":1,"xuid":"x"},)"
       R"("a":{"msa_refresh":"r2","mc_token":"t","mc_expires_at":1,"xuid":"x"}})",
       1},
      {R"({"a":{"msa_refresh":"r","mc_token":"t","mc_expires_at":1}})", 0},
      {R"({"a":{"msa_refresh":"r","msa_refresh":"r","mc_token":"t","mc_expires_at":1,"xuid":"x"}})",
       0},
      {R"({"a":{"msa_refresh":"r","mc_token":"t","mc_expires_at":"1","xuid":"x"}})", 0},
      {R"({} {})", 0},
  };
  for (const auto& c : cases) {
    auto key = account_token_key(*keys);
    ASSERT_TRUE(key);
    auto sealed = seal(*key, c.plain);
    ASSERT_TRUE(sealed);
    write_text(file, *sealed);
    EXPECT_EQ(load_secrets(secret_store(*app.state)).size(), c.secrets) << c.plain;
  }
  // The count of 1 doesn't say which of the two entries survived; parsing directly shows the later
  // one wins.
  auto later = parse_secrets(cases[1].plain);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->at("a").msa_refresh, "r2");
}

// The entries go in as u2, u1 and the empty name but come out sorted by name, so the text doesn't
// depend on insertion order.
TEST(SecretsPlainText, WrittenExactlyAndReadBackButNeverAsArrays) {
  const SecretMap map = {{"u2", Secret{"r2", "t2", -5, ""}},
                         {"u1", Secret{"r\"1", "t1", 1700000000000, "x1"}},
                         {"", Secret{}}};
  const std::string plain = secrets_plain_text(map);
  EXPECT_EQ(
      plain,
      R"({"":{"msa_refresh":"","mc_token":"","mc_expires_at":0,"xuid":""},)"
      R"("u1":{"msa_refresh":"r\"1","mc_token":"t1","mc_expires_at":1700000000000,"xuid":"x1"},)"
      R"("u2":{"msa_refresh":"r2","mc_token":"t2","mc_expires_at":-5,"xuid":""}})");
  auto back = parse_secrets(plain);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, map);
  // The column is the number of characters before the offending bracket: 0 here, and 5 below,
  // after {"a": has been read.
  EXPECT_EQ(parse_secrets("[]").error().detail(),
            "invalid type: sequence, expected a map at line 1 column 0");
  EXPECT_EQ(parse_secrets(R"({"a":["r","t",1,"x"]})").error().detail(),
            "invalid type: sequence, expected struct Secret at line 1 column 5");
}

TEST_F(SealedStore, AnUnavailableStoreNeverReplacesTheFile) {
  ASSERT_TRUE(testing::store_secrets(secret_store(*app.state), two()));
  const std::string before = read_text(file);
  keys->make_unavailable("The name org.freedesktop.secrets was not provided");
  auto updated = update_secrets(secret_store(*app.state), [](SecretMap& map) {
    map["u3"] = Secret{"r3", "t3", 3, "x3"};
    return true;
  });
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error().display(),
            "Secure storage is unavailable: The name org.freedesktop.secrets was not provided");
  EXPECT_EQ(read_text(file), before);
  // Reading keeps the error that loading hides; a caller that took the empty map for the real
  // content and saved it would wipe the accounts.
  EXPECT_FALSE(read_secrets(secret_store(*app.state)));
  EXPECT_TRUE(load_secrets(secret_store(*app.state)).empty());

  keys->make_unavailable(std::nullopt);
  EXPECT_EQ(load_secrets(secret_store(*app.state)), two());
}

TEST_F(SealedStore, FirstUsesAtOnceMakeOneKeyAndWritersLoseNothing) {
  std::vector<std::thread> threads;
  // Sized before any thread starts, so each thread writes its own element and the vector never
  // reallocates under them.
  std::vector<std::string> seen(16);
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&, i] {
      auto key = account_token_key(*keys);
      if (key) seen[i] = std::string(key->bytes.begin(), key->bytes.end());
      (void)update_secrets(secret_store(*app.state), [i](SecretMap& map) {
        map["u" + std::to_string(i)] = Secret{"r", "t", i, "x"};
        return true;
      });
    });
  for (auto& t : threads) t.join();
  for (const auto& k : seen) EXPECT_EQ(k, seen[0]);
  // Every update reads the map, adds one entry and writes it back. Two that overlapped would start
  // from the same map and one entry would be lost, leaving fewer than 16.
  EXPECT_EQ(load_secrets(secret_store(*app.state)).size(), 16u);
}

TEST(SecretStoreKey, StoreErrorsKeepTheirOwnWords) {
  MemoryCredentialStore store;
  store.make_unavailable("no bus");
  auto key = account_token_key(store);
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().display(), "Secure storage is unavailable: no bus");
  // The store must be reachable again and still hold no key, so that the failure now comes from
  // saving a newly made one.
  store.make_unavailable(std::nullopt);
  store.refuse_writes("locked");
  key = account_token_key(store);
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().display(), "Couldn't save to secure storage: locked");
}

}  // namespace
}  // namespace quarn
