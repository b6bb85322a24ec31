#pragma once
// The servers the program carries, shown after the player's own. The table is
// constant and never stored; only its ids can appear among the hidden marks.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace quarn {

struct FeaturedServer {
  std::string_view id;
  std::string_view name;
  std::string_view address;  // the public host, without a port
  std::string_view category;
  std::string_view description;
};

std::span<const FeaturedServer> featured_servers();

// Another table in place of the program's own, owning its texts: the
// test-hooks build reads one from a file so that no test pings real hosts.
class FeaturedTable {
 public:
  // A JSON array of {"id","name","address","category","description"} texts.
  // Fails with a Json error naming the row that lacks one.
  static Result<FeaturedTable> parse(std::string_view text);
  FeaturedTable(const FeaturedTable& other) : texts_(other.texts_) { point(); }
  FeaturedTable(FeaturedTable&&) = default;
  FeaturedTable& operator=(const FeaturedTable&) = delete;
  std::span<const FeaturedServer> rows() const { return views_; }

 private:
  FeaturedTable() = default;
  void point();
  std::vector<std::array<std::string, 5>> texts_;
  std::vector<FeaturedServer> views_;
};

// The given table's rows, or the program's own when there is none.
std::span<const FeaturedServer> featured_servers(const FeaturedTable* table);

}  // namespace quarn
