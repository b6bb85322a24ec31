// A server's answer to the status ping, as the bytes come off the socket:
// the packet's VarInts, the status text, and what the UI is sent of it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "servers/address.hpp"
#include "servers/ping_protocol.hpp"
#include "servers/ping_status.hpp"
#include "support/record_checks.hpp"

namespace {

using namespace quarn;

// The bytes in slices of a size the input chooses, as a socket hands them.
class SliceSource : public ByteSource {
 public:
  SliceSource(std::string_view bytes, std::size_t slice) : bytes_(bytes), slice_(slice) {}
  Result<std::size_t> read_some(char* out, std::size_t n) override {
    const std::size_t k = std::min({n, slice_, bytes_.size()});
    std::copy_n(bytes_.data(), k, out);
    bytes_.remove_prefix(k);
    return k;
  }

 private:
  std::string_view bytes_;
  std::size_t slice_;
};

void check_status(std::string_view text) {
  auto status = read_server_status(text);
  if (!status) return;
  json::Writer w;
  write_server_status(w, *status);
  auto doc = json::parse_document(w.str());
  if (!doc) fuzz::broken("the status sent to the UI is not JSON", w.str());
  if (status->favicon)
    fuzz::expect(status->favicon->find('\n') == std::string::npos, "a favicon keeps a line feed");
}

void check_varints(std::string_view bytes) {
  SliceSource source(bytes, 3);
  PacketReader in(source);
  for (int i = 0; i < 4; ++i) {
    auto v = read_varint(in);
    if (!v) return;
    std::string encoded;
    append_varint(encoded, *v);
    fuzz::expect(!encoded.empty() && encoded.size() <= 5,
                 "a VarInt is written in more than 5 bytes");
    SliceSource again_source(encoded, 1);
    PacketReader again_in(again_source);
    auto again = read_varint(again_in);
    fuzz::expect(again && *again == *v, "a VarInt does not read back");
  }
}

}  // namespace

extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t slice = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  SliceSource source(bytes, slice == 64 ? 4096 : slice);
  PacketReader in(source);
  if (auto text = read_status_response(in)) {
    fuzz::expect(text->size() <= kMaxStatusBytes, "an oversized status was read");
    check_status(*text);
  }
  check_status(bytes);
  check_varints(bytes);
  (void)parse_server_address(bytes);
  return 0;
}
