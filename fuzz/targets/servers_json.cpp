// servers.json: the player's own servers and the hidden marks, read in either
// form, written back pretty, read again to the same store; and the rows the
// server list builds from it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "servers/server_list.hpp"
#include "servers/server_store.hpp"
#include "support/record_checks.hpp"

extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  using namespace quarn;
  auto store = parse_servers(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!store) return 0;
  const std::string text = servers_text(*store);
  auto again = parse_servers(text);
  if (!again) fuzz::broken("the written servers.json does not read back", text);
  fuzz::expect(*again == *store, "servers.json changed on its way through the writer", text);
  fuzz::expect(servers_text(*again) == text, "servers.json is not written the same twice", text);

  const auto rows = server_entries(*store);
  fuzz::expect(rows.size() >= store->custom.size(), "the list lost an own server");
  for (const ServerEntry& row : rows) {
    json::Writer w;
    write_server_entry(w, row);
    fuzz::expect(json::parse_document(w.str()).has_value(), "a server row is not JSON", w.str());
  }
  return 0;
}
