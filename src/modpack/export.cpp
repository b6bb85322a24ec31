#include "modpack/export.hpp"

namespace quarn {

json::ReadResult<ExportOptions> read_node(const json::Node&, json::Road,
                                          std::type_identity<ExportOptions>) {
  return std::unexpected(json::ReadError{"not built yet", {}, json::Road::Value});
}
Result<std::string> export_mrpack_worker(const AppState&, const Instance&, const ExportOptions&,
                                         const ContentIndex&) {
  return fail(Error::msg("not built yet"));
}
Result<std::string> export_modpack(AppState&, const std::string&, const ExportOptions&) {
  return fail(Error::msg("not built yet"));
}

}  // namespace quarn
