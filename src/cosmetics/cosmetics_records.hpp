#pragma once
// What the cosmetics service answers with, read as the service writes it and
// written to the UI in the same member order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json.hpp"

namespace quarn {

struct QuarnCape {
  std::string id;
  std::string url;  // one picture, the frames one below the other
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  std::uint32_t frames = 0;
  std::uint32_t delay = 0;  // ms per frame
};

struct Preset {
  std::string slug;
  std::string name;
  QuarnCape cape;
};

struct CosmeticsStatus {
  std::optional<QuarnCape> cape;
  std::vector<Preset> presets;
  std::optional<std::uint64_t> online;
  std::optional<std::uint64_t> players;
};

json::ReadResult<QuarnCape> read_node(const json::Node& n, json::Road road,
                                      std::type_identity<QuarnCape>);
json::ReadResult<Preset> read_node(const json::Node& n, json::Road road,
                                   std::type_identity<Preset>);
void write_node(json::Writer& w, const QuarnCape& cape);
void write_node(json::Writer& w, const Preset& preset);
std::string ts_node(json::TsSink& ts, std::type_identity<QuarnCape>);
std::string ts_node(json::TsSink& ts, std::type_identity<Preset>);
void write_node(json::Writer& w, const CosmeticsStatus& v);
std::string ts_node(json::TsSink& ts, std::type_identity<CosmeticsStatus>);

}  // namespace quarn
