#pragma once
// The Modrinth loader names that suit a kind of content on an instance's
// loader, for filtering versions.

#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// "resourcepack": minecraft; "shader": iris, optifine, canvas, vanilla;
// "mod": fabric → fabric, quilt → quilt and fabric, forge → forge, neoforge
// → neoforge, any other loader none; any other kind none. Exact comparisons.
std::vector<std::string> modrinth_loaders_for(std::string_view kind, std::string_view loader);

}  // namespace quarn
