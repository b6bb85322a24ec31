#pragma once
// The name a skin fetched from a link is offered under.

#include <string>
#include <string_view>

namespace quarn {

// From the link's path as written (percent escapes kept): its last segment
// without every trailing ".png", "_" and "-" as spaces; "Skin from link"
// when that is empty, over 40 bytes, or only hexadecimal digits (a texture
// hash says nothing to the player).
std::string skin_name_from_link_path(std::string_view path);

}  // namespace quarn
