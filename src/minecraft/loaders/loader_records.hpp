#pragma once
// The records the loader services send, each read by one field table
// (objects by key, or arrays in field order; unknown keys are ignored).

#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "util/json.hpp"

namespace quarn {

// A loader in a Fabric or Quilt loader list. A null or missing `stable`
// means the service doesn't say.
struct MetaLoader {
  std::string version;
  std::optional<bool> stable;
};

// One element of a Fabric or Quilt loader list.
struct MetaLoaderEntry {
  MetaLoader loader;
};

// The Forge promotions: "{game version}-recommended", "-latest" → version.
struct Promos {
  std::map<std::string, std::string> promos;
};

// The NeoForge versions document, versions in the service's order.
struct Resp {
  std::vector<std::string> versions;
};

// One element of a Fabric or Quilt game-version list. Unlike a loader's, a
// null `stable` makes the element unreadable.
struct MetaGame {
  std::string version;
  bool stable = false;
};

json::ReadResult<MetaLoader> read_node(const json::Node& n, json::Road road,
                                       std::type_identity<MetaLoader>);
json::ReadResult<MetaLoaderEntry> read_node(const json::Node& n, json::Road road,
                                            std::type_identity<MetaLoaderEntry>);
json::ReadResult<Promos> read_node(const json::Node& n, json::Road road,
                                   std::type_identity<Promos>);
json::ReadResult<Resp> read_node(const json::Node& n, json::Road road, std::type_identity<Resp>);
json::ReadResult<MetaGame> read_node(const json::Node& n, json::Road road,
                                     std::type_identity<MetaGame>);

// A document read as R, the error as Json: the readers of get_json_cached.
template <class R>
Result<R> document_as(const json::Value& document) {
  auto read = json::read_as<R>(json::from_value(document), json::Road::Value);
  if (!read) return fail(json::to_error(read.error()));
  return std::move(*read);
}

// A list whose elements are each read on their own (a bad one is skipped,
// not the list): the document's values as they are.
Result<std::vector<json::Node>> document_items(const json::Value& document);

}  // namespace quarn
