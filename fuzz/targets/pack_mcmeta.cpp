// A resource pack's pack.mcmeta, from the pack archive's bytes; an input that
// is no zip is taken as the pack.mcmeta itself and packed.

#include <cstdint>
#include <string>

#include "packs/pack_format.hpp"
#include "packs/pack_meta.hpp"
#include "packs/text_component.hpp"
#include "support/check.hpp"
#include "support/scratch.hpp"
#include "support/zip_bytes.hpp"

// Runs one input through the pack reader, then hands whatever metadata comes out to the format
// check and the description flattener. Their results are dropped, so nothing is asserted about
// values; the calls only have to return.
extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  using namespace quarn;
  auto input = fuzz::as_text(data, size);
  std::string archive = input.starts_with("PK")
                            ? std::string(input)
                            : fuzz::zip_bytes({{"pack.mcmeta", std::string(input)}});
  auto meta = read_pack_meta(fuzz::scratch_file("pack.zip", archive));
  if (!meta.mcmeta) return 0;
  // Covers an unknown game format, a low and a middling one, and the largest 64-bit value, where
  // adding to the format would overflow.
  for (std::optional<std::int64_t> game :
       {std::optional<std::int64_t>{}, std::optional<std::int64_t>{1},
        std::optional<std::int64_t>{34}, std::optional<std::int64_t>{INT64_MAX}}) {
    (void)pack_supports_format(game, meta.mcmeta);
  }
  if (meta.mcmeta->is_object()) {
    auto pack = meta.mcmeta->find("pack");
    if (pack != meta.mcmeta->end() && pack->is_object()) {
      (void)member_int64(*pack, "pack_format");
      auto description = pack->find("description");
      if (description != pack->end()) (void)text_component_plain(*description);
    }
  }
  return 0;
}
