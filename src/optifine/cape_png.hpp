#pragma once
// What OptiFine's cape server may answer with for a cape to be shown.

#include <string_view>

namespace quarn {

// A PNG header with a size from 22×17 to 2048×1024.
bool is_acceptable_cape_png(std::string_view bytes);

}  // namespace quarn
