#pragma once
// A small JSON file that maps texts to lists of texts.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "util/error.hpp"

namespace quarn {

using StringListMap = std::map<std::string, std::vector<std::string>>;

// The file's object, every value a list of texts; a key given twice keeps
// its later list. Only white space may surround the object. Io when the file
// can't be read, Json for anything else. Blocks on the read; any thread.
Result<StringListMap> read_string_list_map(const std::filesystem::path& path);

}  // namespace quarn
