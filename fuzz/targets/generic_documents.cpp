// A document passed on as a generic value (Modrinth's answers for the page,
// the patch notes, cached documents) is built straight from the text: it
// must be what the tree would give, value and fault alike, within the same
// budget of values. The first byte picks a small budget; the rest is the text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/record_checks.hpp"
#include "util/json.hpp"

extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  using namespace quarn;
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (std::size_t budget : {std::size_t{data[0]}, json::kDocumentValueBudget}) {
    auto tree = json::parse_document(text, budget);
    auto generic = json::parse_generic(text, budget);
    fuzz::expect(tree.has_value() == generic.has_value(), "the two readers disagree", text);
    if (tree) {
      const std::string a = json::to_value(*tree).dump();
      const std::string b = generic->dump();
      fuzz::expect(a == b, "the generic value differs from the tree's", a + "\n  vs\n  " + b);
    } else {
      fuzz::expect(tree.error().text() == generic.error().text(), "the two faults differ",
                   tree.error().text() + "\n  vs\n  " + generic.error().text());
    }
  }
  return 0;
}
