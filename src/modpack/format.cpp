#include "modpack/format.hpp"

#include "net/endpoints.hpp"

namespace quarn {

json::ReadResult<MrpackFile> read_node(const json::Node&, json::Road,
                                       std::type_identity<MrpackFile>) {
  return std::unexpected(json::ReadError{"not built yet", {}, json::Road::Value});
}
json::ReadResult<MrpackIndex> read_node(const json::Node&, json::Road,
                                        std::type_identity<MrpackIndex>) {
  return std::unexpected(json::ReadError{"not built yet", {}, json::Road::Value});
}
Result<MrpackIndex> parse_mrpack_index(std::string_view) {
  return fail(Error::msg("not built yet"));
}
std::string mrpack_index_text(const MrpackIndex&) {
  return {};
}
Result<MrpackIndex> read_mrpack_index_worker(const std::filesystem::path&) {
  return fail(Error::msg("not built yet"));
}
Result<std::string> mrpack_game_version(const MrpackIndex&) {
  return fail(Error::msg("not built yet"));
}
std::pair<std::string, std::optional<std::string>> mrpack_loader(const json::TextMap&) {
  return {"vanilla", std::nullopt};
}
bool is_allowed_download_url(const Endpoints&, std::string_view) {
  return false;
}

}  // namespace quarn
