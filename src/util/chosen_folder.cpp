#include "util/chosen_folder.hpp"

namespace quarn {

bool is_usable_chosen_folder(const std::filesystem::path& dir) {
  // "/tmp/.." and "//" are the root too.
  return dir.is_absolute() && dir.lexically_normal().has_relative_path();
}

}  // namespace quarn
