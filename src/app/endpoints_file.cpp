/*
 * Starts from the default addresses and lays the file's overrides on top; a failed read, parse or
 * override returns its error, not a half-changed set.
 */
#include "app/endpoints_file.hpp"

#include "platform/fs.hpp"

namespace quarn {

Result<Endpoints> load_endpoints_file(const std::filesystem::path& file) {
  Endpoints e = Endpoints::defaults();
  if (file.empty()) return e;
  auto text = TRY(read_file(file));
  auto value = TRY(json::parse_value(text));
  TRY(apply_endpoint_overrides(e, value));
  return e;
}

}  // namespace quarn
