#include "app/endpoints_file.hpp"

#include "platform/fs.hpp"

namespace quarn {

Result<Endpoints> load_endpoints_file(const std::filesystem::path& file) {
  Endpoints e = Endpoints::defaults();
  if (file.empty()) return e;
  auto text = read_file(file);
  if (!text) return fail(text.error());
  auto value = json::parse_value(*text);
  if (!value) return fail(value.error());
  if (auto applied = apply_endpoint_overrides(e, *value); !applied) return fail(applied.error());
  return e;
}

}  // namespace quarn
