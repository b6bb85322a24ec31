#pragma once
// Another program's SQLite database, opened only to be read, and only once
// the file is known to be the regular file it must be.

#include <filesystem>
#include <memory>

#include "util/error.hpp"

struct sqlite3;

namespace quarn {

class ReadOnlyDatabase {
 public:
  sqlite3* get() const { return db_.get(); }

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  explicit ReadOnlyDatabase(sqlite3* db) : db_(db) {}
  std::unique_ptr<sqlite3, Closer> db_;
  friend Result<ReadOnlyDatabase> open_read_only_database(const std::filesystem::path& file);
};

// Opens the database at `file` read-only. The file is looked at through a
// descriptor first: a link, a FIFO, a device or a folder is refused at once,
// without waiting on it (Io "{file} is not a regular file"), and SQLite must
// open that very file, never through a link. Io with SQLite's reason when it
// does not open. SQLite may look for its journal files beside it, so `file`
// should lie in a folder of the caller's own. Blocks on the disk.
Result<ReadOnlyDatabase> open_read_only_database(const std::filesystem::path& file);

}  // namespace quarn
