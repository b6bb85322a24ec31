#pragma once
// The entities a patch note's HTML is decoded by: a fixed table, nothing
// numeric or named beyond it.

#include <string>
#include <string_view>

namespace quarn {

// Each entity of the table replaced, one row after the other, "&amp;" last:
// so "&amp;lt;" gives "&lt;", and no entity comes out of another's
// replacement. Every other "&...;" stays as written.
std::string decode_entities(std::string_view text);

}  // namespace quarn
