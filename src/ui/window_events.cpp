/*
 * Turns window sizes and file drops into the JSON and TypeScript forms the page works with. Each
 * record has one field table, read by both its writer and its TypeScript declaration, so the two
 * can't drift apart. Dropped files may arrive as a text/uri-list, which paths_of_uri_list turns
 * into paths that file_drop can pack with a type and a position.
 */
#include "ui/window_events.hpp"

#include "platform/fs.hpp"
#include "util/json.hpp"
#include "util/text.hpp"
#include "util/uri.hpp"

namespace quarn {

namespace {

const std::vector<json::Field<WindowSize>>& window_size_fields() {
  static const std::vector<json::Field<WindowSize>> fields{
      json::field("width", &WindowSize::width),
      json::field("height", &WindowSize::height),
      json::field("maximized", &WindowSize::maximized),
      json::field("minimized", &WindowSize::minimized),
  };
  return fields;
}

const std::vector<json::Field<DropPosition>>& drop_position_fields() {
  static const std::vector<json::Field<DropPosition>> fields{
      json::field("x", &DropPosition::x),
      json::field("y", &DropPosition::y),
  };
  return fields;
}

// `type` is a plain string in C++, while the page's declaration is a union of these literals; a
// new drop type must be added here too.
const std::vector<json::Field<FileDrop>>& file_drop_fields() {
  static const std::vector<json::Field<FileDrop>> fields{
      json::typed(json::field("type", &FileDrop::type),
                  json::ts_literals({"enter", "over", "leave", "drop"})),
      json::field("paths", &FileDrop::paths),
      json::field("position", &FileDrop::position),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const WindowSize& v) {
  json::write_record(w, v, window_size_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<WindowSize>) {
  return json::ts_record(ts, "WindowSize", window_size_fields());
}

void write_node(json::Writer& w, const DropPosition& v) {
  json::write_record(w, v, drop_position_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<DropPosition>) {
  return json::ts_record(ts, "DropPosition", drop_position_fields());
}

void write_node(json::Writer& w, const FileDrop& v) {
  json::write_record(w, v, file_drop_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<FileDrop>) {
  return json::ts_record(ts, "FileDrop", file_drop_fields());
}

// `type` is stored unchecked, so the caller must pass one of the literals in file_drop_fields.
FileDrop file_drop(std::string_view type, const std::vector<std::filesystem::path>& paths, int x,
                   int y) {
  FileDrop drop{std::string(type), {}, DropPosition{x, y}};
  for (const auto& p : paths) drop.paths.push_back(path_text(p));
  return drop;
}

std::vector<std::filesystem::path> paths_of_uri_list(std::string_view uri_list) {
  std::vector<std::filesystem::path> out;
  while (!uri_list.empty()) {
    auto end = uri_list.find('\n');
    std::string_view line = uri_list.substr(0, end);
    // On a last line without a newline `end` is npos: substr took the rest, and emptying the view
    // here ends the loop.
    uri_list.remove_prefix(end == std::string_view::npos ? uri_list.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#' || !line.starts_with("file://")) continue;
    line.remove_prefix(7);
    // file:///x or file://localhost/x; another host is not a local file.
    if (line.starts_with("localhost/")) line.remove_prefix(9);
    if (!line.starts_with("/")) continue;
    std::string path = percent_decode(line);
    // Tested after decoding, because "%00" becomes a zero byte only there, and C file calls would
    // cut the path at it.
    if (path.find('\0') != std::string::npos) continue;
    out.emplace_back(path);
  }
  return out;
}

}  // namespace quarn
