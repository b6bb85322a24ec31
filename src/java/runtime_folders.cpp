/*
 * Locates the launcher inside a Java home, checks a runtime folder's completion marker and deletes
 * single files.
 */
#include "java/runtime_folders.hpp"

#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "platform/path_queries.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

fs::path java_exe_in(const fs::path& home, const OsFacts& facts) {
  fs::path bundled = home / "jre.bundle/Contents/Home/bin" / facts.java_file;
  if (is_regular_at(bundled)) return bundled;
  return home / "bin" / facts.java_file;
}

bool runtime_complete(std::string_view expected, const fs::path& runtime_dir) {
  auto text = read_file(runtime_dir / ".quarn-complete");
  if (!text) return false;
  // A marker that the UTF-8 conversion would alter is not valid text, so the runtime counts as
  // incomplete.
  if (lossy_utf8(*text) != *text) return false;
  return trim_unicode_ws(*text) == expected;
}

Status remove_file_at(fs::path path) {
  // A path with nothing to remove is reported as an error, not as a quiet success.
  if (!TRY(remove_entry(path)))
    return fail(Error(std::make_error_code(std::errc::no_such_file_or_directory)));
  return ok();
}

}  // namespace quarn
