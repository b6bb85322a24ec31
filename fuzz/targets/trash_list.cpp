// trash.json: the instance's list of trashed files, read and written back.

#include <cstdint>
#include <vector>

#include "content/trash.hpp"
#include "support/check.hpp"

namespace {

std::string list_text(const std::vector<quarn::TrashItem>& list) {
  quarn::json::Writer w(quarn::json::Writer::Style::Pretty);
  w.begin_array();
  for (const auto& item : list) write_node(w, item);
  w.end_array();
  return w.take();
}

// A syntax error and a list of the wrong shape both come back as an error, so callers need only
// one test.
quarn::json::ReadResult<std::vector<quarn::TrashItem>> read_list(std::string_view text) {
  auto doc = quarn::json::parse_document(text);
  if (!doc) return std::unexpected(doc.error());
  return quarn::json::read_as<std::vector<quarn::TrashItem>>(*doc, quarn::json::Road::Text);
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  using namespace quarn;
  auto text = fuzz::as_text(data, size);
  auto read = read_list(text);
  // The roads are compared only where the text road accepted the list; its refusals are not held
  // against the value road.
  if (auto value = json::parse_value(text); value && read) {
    auto by_value =
        json::read_as<std::vector<TrashItem>>(json::from_value(*value), json::Road::Value);
    FUZZ_CHECK(by_value.has_value() && *by_value == *read);
  }
  if (!read) return 0;
  std::string written = list_text(*read);
  auto again = read_list(written);
  if (!again)
    fuzz::fail("the written list reads back", __FILE__, __LINE__,
               again.error().text() + "\n" + written);
  // Compares the items rather than the text, because the input's spacing need not match the pretty
  // form written here.
  FUZZ_CHECK(*again == *read);
  return 0;
}
