#include "minecraft/launch/game_events.hpp"

namespace quarn {

namespace {

const std::vector<json::Field<GameStarted>>& started_fields() {
  // Never destroyed: a background thread may still write one while the process exits.
  static const auto& fields = *new std::vector<json::Field<GameStarted>>{
      json::field("instanceId", &GameStarted::instance_id),
      json::field("pid", &GameStarted::pid),
  };
  return fields;
}

const std::vector<json::Field<GameExited>>& exited_fields() {
  // Never destroyed: a background thread may still write one while the process exits.
  static const auto& fields = *new std::vector<json::Field<GameExited>>{
      json::field("instanceId", &GameExited::instance_id),
      json::field("code", &GameExited::code),
      json::field("crashed", &GameExited::crashed),
      json::field("killed", &GameExited::killed),
      json::field("crashReport", &GameExited::crash_report),
      json::field("tail", &GameExited::tail),
      json::field("playedSecs", &GameExited::played_secs),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const GameStarted& v) {
  json::write_record(w, v, started_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<GameStarted>) {
  return json::ts_record(ts, "GameStarted", started_fields());
}

void write_node(json::Writer& w, const GameExited& v) {
  json::write_record(w, v, exited_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<GameExited>) {
  return json::ts_record(ts, "GameExited", exited_fields());
}

}  // namespace quarn
