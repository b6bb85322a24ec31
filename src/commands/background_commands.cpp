// Pictures the player picks as the window's background, copied into the
// program's own folder so the choice survives the original being moved.

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "commands/args.hpp"
#include "commands/families.hpp"
#include "platform/fs.hpp"
#include "util/hash.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMaxBackgroundBytes = 25u * 1024 * 1024;
constexpr std::array<std::string_view, 4> kPictureExtensions = {"png", "jpg", "jpeg", "webp"};

// The text after the name's last '.', lower-cased; a leading dot alone (a
// hidden file) gives none. Only ASCII letters can lower-case into an accepted
// extension, so ASCII folding decides exactly as Unicode folding would.
std::optional<std::string> picture_extension(const fs::path& path) {
  const std::string name = path_text(path.filename());
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  std::string ext = ascii_lower(name.substr(dot + 1));
  if (std::find(kPictureExtensions.begin(), kPictureExtensions.end(), ext) ==
      kPictureExtensions.end())
    return std::nullopt;
  return ext;
}

Error too_large() {
  return Error::msg("That image is larger than 25 MB.");
}

Result<std::string> import_background(AppState& state, const PathArgs& args) {
  const fs::path source(args.path);
  auto ext = picture_extension(source);
  if (!ext) return fail(Error::msg("Choose a PNG, JPG or WebP image."));
  // A huge file is refused by its size before it is read into memory, and
  // one that grows past the limit (or a link to an endless device, refused
  // as no regular file) is never read beyond it.
  auto file = TRY(open_regular(source));
  if (auto st = TRY(file.info()); st.size > kMaxBackgroundBytes) return fail(too_large());
  auto bytes = TRY(read_up_to(file, kMaxBackgroundBytes + 1));
  if (bytes.size() > kMaxBackgroundBytes) return fail(too_large());
  const fs::path target =
      state.data_dir / "backgrounds" / fmt::format("{}.{}", sha1_hex(bytes), *ext);
  TRY(write_atomic(target, bytes, Durability::Record));
  return path_text(target);
}

}  // namespace

void add_background_commands(CommandTable& table) {
  table.add("import_background", Runs::Sync, import_background);
}

}  // namespace quarn
