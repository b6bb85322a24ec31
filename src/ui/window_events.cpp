#include "ui/window_events.hpp"

#include "platform/fs.hpp"
#include "util/json.hpp"
#include "util/text.hpp"
#include "util/uri.hpp"

namespace quarn {

std::string resized_payload(int width, int height, bool maximized, bool minimized) {
  json::Writer w;
  w.begin_object()
      .member("width", width)
      .member("height", height)
      .member("maximized", maximized)
      .member("minimized", minimized)
      .end_object();
  return w.take();
}

std::string file_drop_payload(std::string_view type,
                              const std::vector<std::filesystem::path>& paths, int x, int y) {
  json::Writer w;
  w.begin_object().member("type", type).key("paths").begin_array();
  for (const auto& p : paths) w.value(path_text(p));
  w.end_array().key("position").begin_object().member("x", x).member("y", y).end_object();
  return w.end_object().take();
}

std::vector<std::filesystem::path> paths_of_uri_list(std::string_view uri_list) {
  std::vector<std::filesystem::path> out;
  while (!uri_list.empty()) {
    auto end = uri_list.find('\n');
    std::string_view line = uri_list.substr(0, end);
    uri_list.remove_prefix(end == std::string_view::npos ? uri_list.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#' || !line.starts_with("file://")) continue;
    line.remove_prefix(7);
    // file:///x or file://localhost/x; another host is not a local file.
    if (line.starts_with("localhost/")) line.remove_prefix(9);
    if (!line.starts_with("/")) continue;
    std::string path = percent_decode(line);
    if (path.find('\0') != std::string::npos) continue;
    out.emplace_back(path);
  }
  return out;
}

}  // namespace quarn
