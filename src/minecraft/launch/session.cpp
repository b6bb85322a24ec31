/*
 * Reads launch options from a JSON node and describes the same record to a TsSink.
 */
#include "minecraft/launch/session.hpp"

namespace quarn {

namespace {

// Both functions below use this list, so reader and description stay in step when a member is
// added here; it is built on the first call.
const std::vector<json::Field<LaunchOptions>>& launch_option_fields() {
  static const std::vector<json::Field<LaunchOptions>> fields = {
      json::field("world", &LaunchOptions::world),
      json::field("server", &LaunchOptions::server),
  };
  return fields;
}

}  // namespace

json::ReadResult<LaunchOptions> launch_options_from_node(const json::Node& node, json::Road road) {
  return json::read_record(node, road, "struct LaunchOptions", LaunchOptions{},
                           launch_option_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<LaunchOptions>) {
  return json::ts_read_record(ts, "LaunchOptions", launch_option_fields());
}

}  // namespace quarn
