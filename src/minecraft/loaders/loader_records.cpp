/*
 * Maps the loader services' JSON onto the record structs with one field table per struct; the
 * `type_identity` argument tells the `read_node` overloads apart. `document_items` instead hands
 * over a list's elements unread, so that callers can judge each one alone.
 */
#include "minecraft/loaders/loader_records.hpp"

namespace quarn {

using json::Field;
using json::Node;
using json::Road;

json::ReadResult<MetaLoader> read_node(const Node& n, Road road, std::type_identity<MetaLoader>) {
  // Built once, on the first call, and shared by later ones; the language makes that first
  // initialization thread-safe.
  static const std::vector<Field<MetaLoader>> fields{
      json::field("version", &MetaLoader::version, true),
      json::field("stable", &MetaLoader::stable),
  };
  return json::read_record(n, road, "struct MetaLoader", MetaLoader{}, fields);
}

json::ReadResult<MetaLoaderEntry> read_node(const Node& n, Road road,
                                            std::type_identity<MetaLoaderEntry>) {
  static const std::vector<Field<MetaLoaderEntry>> fields{
      json::field("loader", &MetaLoaderEntry::loader, true),
  };
  return json::read_record(n, road, "struct MetaLoaderEntry", MetaLoaderEntry{}, fields);
}

json::ReadResult<Promos> read_node(const Node& n, Road road, std::type_identity<Promos>) {
  static const std::vector<Field<Promos>> fields{
      json::field("promos", &Promos::promos, true),
  };
  return json::read_record(n, road, "struct Promos", Promos{}, fields);
}

json::ReadResult<Resp> read_node(const Node& n, Road road, std::type_identity<Resp>) {
  static const std::vector<Field<Resp>> fields{
      json::field("versions", &Resp::versions, true),
  };
  return json::read_record(n, road, "struct Resp", Resp{}, fields);
}

json::ReadResult<MetaGame> read_node(const Node& n, Road road, std::type_identity<MetaGame>) {
  static const std::vector<Field<MetaGame>> fields{
      json::field("version", &MetaGame::version, true),
      json::field("stable", &MetaGame::stable),
  };
  return json::read_record(n, road, "struct MetaGame", MetaGame{}, fields);
}

Result<std::vector<Node>> document_items(const json::Value& document) {
  Node n = json::from_value(document);
  // An empty array passes and gives an empty list; a document of another type is an error as a
  // whole.
  if (n.type != Node::Type::Array)
    return fail(json::to_error(json::invalid_type(n, "a sequence", Road::Value)));
  // `n` is a local, so its items can be moved out instead of copied.
  return std::move(n.items);
}

}  // namespace quarn
