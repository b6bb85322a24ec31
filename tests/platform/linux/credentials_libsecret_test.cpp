/*
 * Runs the system credential store through a miss, a write, an overwrite and a read back.
 */
#include <gtest/gtest.h>

#include "platform/credentials.hpp"
#include "platform/random.hpp"
#include "support/sealed_store_probe.hpp"

namespace quarn {
namespace {

TEST(SecretServiceStore, StoresReplacesAndFindsEntriesByServiceAndUser) {
  auto store = system_credential_store();
  // The random part gives each run a service name of its own, so entries from earlier runs cannot
  // spoil the first lookup.
  const std::string service = "app.quarn.test." + uuid_v4_simple();
  auto missing = store->get(service, "account-token-key");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, CredentialError::Kind::NotFound);

  ASSERT_TRUE(store->set(service, "account-token-key", "first"));
  // Replaces the first value; its punctuation must come back unchanged.
  ASSERT_TRUE(store->set(service, "account-token-key", "second+/="));
  auto got = store->get(service, "account-token-key");
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(*got, "second+/=");
  EXPECT_EQ(testing::secret_tool_lookup(service, "account-token-key"), "second+/=");

  auto other_user = store->get(service, "someone-else");
  ASSERT_FALSE(other_user);
  EXPECT_EQ(other_user.error().kind, CredentialError::Kind::NotFound);
}

}  // namespace
}  // namespace quarn
