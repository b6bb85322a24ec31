// A document's tree costs far more than its text, so a tree is bounded by how
// many values it holds; a document passed on as a generic value is built
// without a tree, with the same result and the same faults.

#include <gtest/gtest.h>

#include "util/json.hpp"

namespace quarn::json {
namespace {

TEST(JsonValueBudget, ATreeStopsAtItsBudgetWithTheUsualFault) {
  EXPECT_TRUE(parse_document("[0,[1,2],{\"a\":3}]", 7));
  auto over = parse_document("[0,[1,2],{\"a\":3}]", 6);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text(), "too many values at line 1 column 15");
  EXPECT_FALSE(parse_generic("[0,[1,2],{\"a\":3}]", 6));

  // The default holds a tree of values far shorter than a node to at most
  // one value for every 128 bytes of the largest document.
  std::string zeros = "{\"hits\":[0";
  for (std::size_t i = 0; i < kDocumentValueBudget; ++i) zeros += ",0";
  zeros += "]}";
  auto refused = parse_document(zeros);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message == "too many values") << refused.error().text();
  auto generic = parse_value(zeros);
  ASSERT_FALSE(generic);
  EXPECT_TRUE(generic.error().display().find("too many values") != std::string::npos);
}

TEST(JsonValueBudget, AGenericValueIsWhatTheTreeWouldGive) {
  const char* texts[] = {
      "{\"b\":1,\"a\":[true,null,-0,1.5e3,18446744073709551616,\"\\u00e9\"],\"b\":{\"c\":{}}}",
      " [ ] ",
      "\"text\"",
      "-9223372036854775808",
      "{\"a\":1,}",
      "[1,2",
      "{\"a\" 1}",
      "[1] x",
      "\"\\ud800\"",
      "",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto tree = parse_document(text);
    auto generic = parse_generic(text);
    ASSERT_EQ(bool(tree), bool(generic));
    if (tree)
      EXPECT_EQ(to_value(*tree).dump(), generic->dump());
    else
      EXPECT_EQ(tree.error().text(), generic.error().text());
  }
}

}  // namespace
}  // namespace quarn::json
