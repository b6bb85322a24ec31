#pragma once
// The events the window itself sends to the page: its size changes and
// files dragged onto it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/event.hpp"
#include "util/json.hpp"

namespace quarn {

struct WindowSize {
  int width = 0;
  int height = 0;
  bool maximized = false;
  bool minimized = false;
};

struct DropPosition {
  int x = 0;
  int y = 0;
};

struct FileDrop {
  std::string type;  // "enter", "over", "leave" or "drop"
  std::vector<std::string> paths;
  DropPosition position;
};

void write_node(json::Writer& w, const WindowSize& v);
std::string ts_node(json::TsSink& ts, std::type_identity<WindowSize>);
void write_node(json::Writer& w, const DropPosition& v);
std::string ts_node(json::TsSink& ts, std::type_identity<DropPosition>);
void write_node(json::Writer& w, const FileDrop& v);
std::string ts_node(json::TsSink& ts, std::type_identity<FileDrop>);

inline constexpr Event<WindowSize> kWindowResized{"window://resized"};
inline constexpr Event<FileDrop> kFileDropped{"window://file-drop"};

// {"type":"enter"|"over"|"leave"|"drop","paths":[...],"position":{"x":x,"y":y}}
FileDrop file_drop(std::string_view type, const std::vector<std::filesystem::path>& paths, int x,
                   int y);

// The local files of a text/uri-list (file:// URIs; comments, blank lines
// and other schemes skipped).
std::vector<std::filesystem::path> paths_of_uri_list(std::string_view uri_list);

}  // namespace quarn
