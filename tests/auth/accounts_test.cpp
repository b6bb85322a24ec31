/*
 * Pins down how the account list is stored as JSON in accounts.json: the exact text written, what
 * is accepted on reading, and how failures surface. Most checks are round trips, from Account
 * values to text and back. Reading is tested through load_accounts, which yields an empty list for
 * an unreadable file, and through read_accounts, which returns the error instead.
 */
#include "auth/accounts.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace quarn {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Sets skinUrl but leaves skinVariant empty, so one account shows both a string and a null; its
// addedAt does not fit in 32 bits.
Account steve() {
  return Account{"abc", "Steve", 1700000000123, "http://t/s", std::nullopt};
}

TEST(AccountsFile, WritesThePrettyLayoutWithNullsAndReadsItBack) {
  TempDir t;
  ASSERT_TRUE(save_accounts(t.path(), {}));
  EXPECT_EQ(read_text(t / "accounts.json"), "[]");

  ASSERT_TRUE(save_accounts(t.path(), {steve()}));
  EXPECT_EQ(read_text(t / "accounts.json"),
            "[\n"
            "  {\n"
            "    \"uuid\": \"abc\",\n"
            "    \"name\": \"Steve\",\n"
            "    \"addedAt\": 1700000000123,\n"
            "    \"skinUrl\": \"http://t/s\",\n"
            "    \"skinVariant\": null\n"
            "  }\n"
            "]");
  EXPECT_EQ(load_accounts(t.path()), std::vector<Account>{steve()});
  EXPECT_EQ(
      json::text_of(steve()),
      R"({"uuid":"abc","name":"Steve","addedAt":1700000000123,"skinUrl":"http://t/s","skinVariant":null})");
}

TEST(AccountsFile, EveryMemberSetOrEmptyIsWrittenExactlyAndReadBack) {
  // The second account has a quote and a newline that need escaping and a negative addedAt; the
  // third is all defaults, giving empty strings, 0 and two nulls.
  const std::vector<Account> list = {steve(), Account{"u\"1", "Al\nex", -7, "http://t/a", "slim"},
                                     Account{}};
  const char* const file =
      "[\n"
      "  {\n"
      "    \"uuid\": \"abc\",\n"
      "    \"name\": \"Steve\",\n"
      "    \"addedAt\": 1700000000123,\n"
      "    \"skinUrl\": \"http://t/s\",\n"
      "    \"skinVariant\": null\n"
      "  },\n"
      "  {\n"
      "    \"uuid\": \"u\\\"1\",\n"
      "    \"name\": \"Al\\nex\",\n"
      "    \"addedAt\": -7,\n"
      "    \"skinUrl\": \"http://t/a\",\n"
      "    \"skinVariant\": \"slim\"\n"
      "  },\n"
      "  {\n"
      "    \"uuid\": \"\",\n"
      "    \"name\": \"\",\n"
      "    \"addedAt\": 0,\n"
      "    \"skinUrl\": null,\n"
      "    \"skinVariant\": null\n"
      "  }\n"
      "]";
  EXPECT_EQ(accounts_text(list), file);
  auto back = parse_accounts(file);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, list);
  EXPECT_EQ(
      json::text_of(list[1]),
      R"({"uuid":"u\"1","name":"Al\nex","addedAt":-7,"skinUrl":"http://t/a","skinVariant":"slim"})");
  EXPECT_EQ(json::text_of(list[2]),
            R"({"uuid":"","name":"","addedAt":0,"skinUrl":null,"skinVariant":null})");
  // The same accounts joined without line breaks or indentation must parse equally, so reading
  // does not depend on the pretty layout.
  auto compact_back = parse_accounts("[" + json::text_of(list[0]) + "," + json::text_of(list[1]) +
                                     "," + json::text_of(list[2]) + "]");
  ASSERT_TRUE(compact_back) << compact_back.error().display();
  EXPECT_EQ(*compact_back, list);
}

TEST(AccountsFile, ReadingRules) {
  struct Case {
    const char* text;
    std::size_t accounts;  // how many are read; 0 also for an unreadable file
  };
  // Accepted: outer whitespace, absent or null skinUrl, an unknown member, and two accounts
  // sharing a uuid, which are both kept. Everything else voids the whole file: a top level that is
  // no array, text after the array, a byte order mark, a key repeated within one account, a
  // fractional addedAt, or an account given as an array. In the row with accounts "a" and "b", the
  // second lacks addedAt, so the good first one is dropped too and the count is 0, not 1.
  const Case cases[] = {
      {" \n [] \n", 0},
      {R"([{"uuid":"a","name":"n","addedAt":1}])", 1},
      {R"([{"uuid":"a","name":"n","addedAt":1,"skinUrl":null,"other":5}])", 1},
      {R"([{"uuid":"a","name":"n","addedAt":1},{"uuid":"a","name":"m","addedAt":2}])", 2},
      {"{}", 0},
      {R"([{"uuid":"a","name":"n","addedAt":1}] x)", 0},
      {"\xEF\xBB\xBF[{\"uuid\":\"a\",\"name\":\"n\",\"addedAt\":1}]", 0},
      {R"([{"uuid":"a","name":"n","addedAt":1},{"uuid":"b","name":"n"}])", 0},
      {R"([{"uuid":"a","uuid":"b","name":"n","addedAt":1}])", 0},
      {R"([{"uuid":"a","name":"n","addedAt":1.5}])", 0},
      {R"([["a","n",1]])", 0},
  };
  // A fresh directory per row keeps one row's file from reaching the next.
  for (const auto& c : cases) {
    TempDir t;
    write_text(t / "accounts.json", c.text);
    EXPECT_EQ(load_accounts(t.path()).size(), c.accounts) << c.text;
  }
}

TEST(AccountsFile, MissingIsEmptyButDamagedIsAnErrorForWriters) {
  TempDir t;
  // No file counts as an empty list, not a failure.
  auto missing = read_accounts(t.path());
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->empty());
  write_text(t / "accounts.json", R"([{"uuid":"a"}])");
  auto damaged = read_accounts(t.path());
  ASSERT_FALSE(damaged);
  // Column 13 is the account's closing brace, the first point where name is known to be missing.
  EXPECT_EQ(damaged.error().display(), "Unexpected data: missing field `name` at line 1 column 13");
}

}  // namespace
}  // namespace quarn
