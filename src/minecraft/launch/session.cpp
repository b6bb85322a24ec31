#include "minecraft/launch/session.hpp"

namespace quarn {

json::ReadResult<LaunchOptions> launch_options_from_node(const json::Node& node, json::Road road) {
  static const std::vector<json::Field<LaunchOptions>> fields = {
      json::field("world", &LaunchOptions::world),
      json::field("server", &LaunchOptions::server),
  };
  return json::read_record(node, road, "struct LaunchOptions", LaunchOptions{}, fields);
}

}  // namespace quarn
