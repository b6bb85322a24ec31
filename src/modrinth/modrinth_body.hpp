#pragma once
// Reading an answer of Modrinth's on the text road, so that a key given twice
// is refused; every fault of the body is the client's decoding failure.

#include <string_view>

#include "net/http_client.hpp"
#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

template <class M>
Result<M> decode_modrinth_body(std::string_view body) {
  auto doc = json::parse_document(body);
  if (!doc) return fail(body_decode_error(doc.error().text()));
  auto value = json::read_as<M>(*doc, json::Road::Text);
  if (!value) return fail(body_decode_error(value.error().text()));
  return std::move(*value);
}

}  // namespace quarn
