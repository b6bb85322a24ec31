#pragma once
// The servers the program carries, shown after the player's own. The table is
// constant and never stored; only its ids can appear among the hidden marks.

#include <span>
#include <string_view>

namespace quarn {

struct FeaturedServer {
  std::string_view id;
  std::string_view name;
  std::string_view address;  // the public host, without a port
  std::string_view category;
  std::string_view description;
};

std::span<const FeaturedServer> featured_servers();

}  // namespace quarn
