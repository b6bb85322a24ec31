#include "modpack/install.hpp"

namespace quarn {

Result<InstanceView> install_mrpack(AppState&, const TaskHandle&, const std::filesystem::path&,
                                    std::optional<ModpackRef>) {
  return fail(Error::msg("not built yet"));
}
std::uint32_t modpack_memory_mb(std::uint64_t) {
  return 1024;
}
Status extract_overrides_worker(const std::filesystem::path&, const std::filesystem::path&) {
  return fail(Error::msg("not built yet"));
}
Result<std::string> install_modpack(AppState&, const ModpackProject&) {
  return fail(Error::msg("not built yet"));
}
Result<std::string> import_modpack_file(AppState&, const std::string&) {
  return fail(Error::msg("not built yet"));
}

}  // namespace quarn
