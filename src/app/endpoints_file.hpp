#pragma once
// The addresses of outside services as a test run gives them: a JSON object
// of overrides in a file (see apply_endpoint_overrides). Only the headless
// runner and the test-hooks builds read one.

#include <filesystem>

#include "net/endpoints.hpp"

namespace quarn {

// The real addresses with the file's overrides applied; an empty path means
// no overrides.
Result<Endpoints> load_endpoints_file(const std::filesystem::path& file);

}  // namespace quarn
