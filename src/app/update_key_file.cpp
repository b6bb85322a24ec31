/*
 * Loads a minisign key file, parses it only to reject bad text, and returns the unparsed text in
 * base64.
 */
#include "app/update_key_file.hpp"

#include "platform/fs.hpp"
#include "update/minisign.hpp"
#include "util/base64.hpp"

namespace quarn {

Result<std::string> load_update_key_file(const std::filesystem::path& file) {
  auto text = TRY(read_file(file, 4096));
  TRY(parse_minisign_key(text));
  return base64_encode(text);
}

}  // namespace quarn
