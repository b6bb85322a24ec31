#pragma once
// The update-signing key a test run gives instead of the build's: a public
// key file as minisign writes it. Only the test-hooks builds read one.

#include <filesystem>
#include <string>

#include "util/error.hpp"

namespace quarn {

// The file's key in the build's form (the file's text in base64); fails when
// the file can't be read or holds no minisign public key.
Result<std::string> load_update_key_file(const std::filesystem::path& file);

}  // namespace quarn
