#include "importer/modrinth_app.hpp"

#include <sqlite3.h>

#include <memory>

#include "importer/reader_common.hpp"
#include "platform/copy_dir.hpp"
#include "platform/dir_listing.hpp"
#include "platform/temporaries.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;
using json::Node;

namespace {

constexpr const char* kProfilesQuery =
    "SELECT path, name, game_version, mod_loader, mod_loader_version FROM profiles";

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteCloser>;

// A column's text when it is valid UTF-8 text; `null_ok` makes NULL an
// absent value instead of an unreadable row.
struct ColumnText {
  bool readable = false;
  std::optional<std::string> text;
};
ColumnText column_text(sqlite3_stmt* st, int column, bool null_ok) {
  const int type = sqlite3_column_type(st, column);
  if (type == SQLITE_NULL) return {null_ok, std::nullopt};
  if (type != SQLITE_TEXT) return {};
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
  if (!bytes) return {};
  std::string text(bytes, static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
  if (!is_valid_utf8(text)) return {};
  return {true, std::move(text)};
}

std::optional<FoundInstance> profile_row(sqlite3_stmt* st, const fs::path& profiles) {
  const ColumnText path = column_text(st, 0, false);
  const ColumnText name = column_text(st, 1, false);
  const ColumnText version = column_text(st, 2, true);
  const ColumnText loader = column_text(st, 3, true);
  const ColumnText loader_version = column_text(st, 4, true);
  for (const ColumnText* c : {&path, &name, &version, &loader, &loader_version})
    if (!c->readable) return std::nullopt;

  FoundInstance found;
  found.source = "Modrinth App";
  const fs::path folder = profiles / *path.text;
  found.path = path_text(folder);
  found.name = *name.text;
  found.game_version = version.text && !version.text->empty() ? FoundVersion::exact(*version.text)
                                                              : FoundVersion::unknown();
  found.loader = map_external_loader(loader.text.value_or("vanilla"));
  if (const auto& v = loader_version.text; v && !v->empty() && *v != "stable" && *v != "latest")
    found.loader_version = *v;
  found.copy_filter = {false, {"profile.json"}};
  found.game_dir = folder;
  return finish_external_instance(std::move(found));
}

// The rows of the database copy at `db_file`; those read before a failure
// stay.
void read_profile_rows(const fs::path& db_file, const fs::path& profiles,
                       std::vector<FoundInstance>& out) {
  sqlite3* raw = nullptr;
  const int opened =
      sqlite3_open_v2(db_file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  SqliteDb db(raw);
  if (opened != SQLITE_OK) return;
  sqlite3_busy_timeout(db.get(), 5000);
  sqlite3_stmt* raw_statement = nullptr;
  if (sqlite3_prepare_v2(db.get(), kProfilesQuery, -1, &raw_statement, nullptr) != SQLITE_OK)
    return;
  SqliteStatement statement(raw_statement);
  while (sqlite3_step(statement.get()) == SQLITE_ROW)
    if (auto found = profile_row(statement.get(), profiles)) out.push_back(std::move(*found));
}

// app.db and its write-ahead log, when there is one, copied into a folder of
// our own, where SQLite may leave what it likes.
void read_database_copy(const fs::path& db, const fs::path& profiles,
                        std::vector<FoundInstance>& out) {
  auto temp = PrivateTempDir::make(kAppDbCopyPrefix);
  if (!temp) return;
  const fs::path copy = temp->path() / "app.db";
  if (!copy_one_file(db, copy)) return;
  std::error_code ec;
  fs::path wal = db;
  wal += "-wal";
  if (fs::is_regular_file(wal, ec) && !copy_one_file(wal, temp->path() / "app.db-wal")) return;
  read_profile_rows(copy, profiles, out);
}

}  // namespace

std::optional<FoundInstance> read_modrinth_profile(const fs::path& folder) {
  auto doc = read_json_file(folder / "profile.json");
  if (!doc) return std::nullopt;
  const Node* metadata = found_object(&*doc, "metadata");
  FoundInstance found;
  found.source = "Modrinth App";
  found.path = path_text(folder);
  found.name = found_text(metadata, "name").value_or(folder_display_name(folder));
  auto version = found_text(metadata, "game_version");
  found.game_version =
      version && !version->empty() ? FoundVersion::exact(*version) : FoundVersion::unknown();
  found.loader = map_external_loader(found_text(metadata, "loader").value_or("vanilla"));
  found.loader_version = found_text(found_object(metadata, "loader_version"), "id");
  found.copy_filter = {false, {"profile.json"}};
  found.game_dir = folder;
  return finish_external_instance(std::move(found));
}

std::vector<FoundInstance> read_modrinth_app_db(const fs::path& data_folder) {
  const fs::path profiles = data_folder / "profiles";
  const fs::path db = data_folder / "app.db";
  std::vector<FoundInstance> out;
  std::error_code ec;
  // A path SQLite can't be given as UTF-8 counts as a database that can't be
  // opened.
  if (fs::exists(db, ec) && !fs::is_directory(db, ec) && is_valid_utf8(db.native()))
    read_database_copy(db, profiles, out);
  if (!out.empty()) return out;
  auto listing = list_dir(profiles, Links::Follow);
  if (!listing) return out;
  for (const DirEntry& entry : listing->entries)
    if (auto found = read_modrinth_profile(profiles / entry.name)) out.push_back(std::move(*found));
  return out;
}

std::vector<FoundInstance> keep_found_by_path(std::vector<FoundInstance> found,
                                              std::string_view path) {
  std::erase_if(found, [path](const FoundInstance& f) { return f.path != path; });
  return found;
}

}  // namespace quarn
