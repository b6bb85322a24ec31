#include "platform/read_only_database.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include "platform/fs.hpp"
#include "util/text.hpp"

namespace quarn {

void ReadOnlyDatabase::Closer::operator()(sqlite3* db) const {
  sqlite3_close_v2(db);
}

Result<ReadOnlyDatabase> open_read_only_database(const std::filesystem::path& file) {
  auto not_regular = [&file] { return Error::io(path_text(file) + " is not a regular file"); };
  auto checked = open_regular(file, Links::NoFollow);
  if (!checked)
    return fail(checked.error().detail() == "not a regular file" ? not_regular() : checked.error());
  const auto held = TRY(checked->info());
  sqlite3* raw = nullptr;
  const int opened =
      sqlite3_open_v2(file.c_str(), &raw,
                      SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
  ReadOnlyDatabase db(raw);
  if (opened != SQLITE_OK) return fail(Error::io(sqlite3_errstr(opened)));
  // Held open since the check, the file can't be another one's inode: what
  // SQLite opened by name must still be it.
  auto now = file_info(file, Links::NoFollow);
  if (!now || !now->same_file(held)) return fail(not_regular());
  return db;
}

}  // namespace quarn
