#include "importer/modrinth_app.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>

#include "importer/reader_common.hpp"
#include "platform/copy_dir.hpp"
#include "platform/dir_listing.hpp"
#include "platform/fs.hpp"
#include "platform/path_queries.hpp"
#include "platform/read_only_database.hpp"
#include "platform/temporaries.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;
using json::Node;

namespace {

constexpr const char* kProfilesQuery =
    "SELECT path, name, game_version, mod_loader, mod_loader_version FROM profiles";

struct SqliteCloser {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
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

// A path or a name of a profile; a longer text makes its row unreadable.
constexpr std::size_t kMaxKeptText = 4096;

bool text_kept_short(const ColumnText& c) {
  return !c.text || c.text->size() <= kMaxKeptText;
}

std::optional<FoundInstance> profile_row(sqlite3_stmt* st, const fs::path& profiles) {
  const ColumnText path = column_text(st, 0, false);
  const ColumnText name = column_text(st, 1, false);
  const ColumnText version = column_text(st, 2, true);
  const ColumnText loader = column_text(st, 3, true);
  const ColumnText loader_version = column_text(st, 4, true);
  for (const ColumnText* c : {&path, &name, &version, &loader, &loader_version})
    if (!c->readable || !text_kept_short(*c)) return std::nullopt;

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

// The database is another program's file, and a file anyone could have
// put there: what reading it may cost is bounded before it is opened, while
// it is read, and in what is kept of it.
constexpr std::uint64_t kMaxDatabaseBytes = std::uint64_t{64} << 20;
constexpr int kMaxValueBytes = 1 << 20;  // any one string or blob SQLite makes
constexpr int kMaxStatementBytes = 64 << 10;
constexpr std::size_t kMaxRows = 1000;
constexpr auto kReadDeadline = std::chrono::seconds(2);
// How many steps of SQLite's machine run between two looks at the clock.
constexpr int kStepsBetweenChecks = 100;

std::string refused(std::string_view why) {
  return fmt::format("Quarn didn't read the Modrinth App's database: {}", why);
}

// A read that ended part way: the rows before it stay listed.
std::string stopped(std::string_view why) {
  return fmt::format("Quarn stopped reading the Modrinth App's database: {}", why);
}

// What ended a read early, for the launcher's row of the scan.
struct DatabaseRead {
  std::optional<std::string> problem;
};

int past_deadline(void* deadline) {
  return std::chrono::steady_clock::now() >
                 *static_cast<std::chrono::steady_clock::time_point*>(deadline)
             ? 1
             : 0;
}

// What the schema says `profiles` is. A view or a trigger runs what its
// author wrote, for as long as it likes; only a table is read.
enum class ProfilesKind { Missing, Table, Other };

std::optional<ProfilesKind> profiles_kind(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT type FROM sqlite_schema WHERE name = 'profiles' COLLATE NOCASE",
                         -1, &raw, nullptr) != SQLITE_OK)
    return std::nullopt;
  SqliteStatement st(raw);
  ProfilesKind kind = ProfilesKind::Missing;
  for (int rc; (rc = sqlite3_step(st.get())) != SQLITE_DONE;) {
    if (rc != SQLITE_ROW) return std::nullopt;
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
    if (!type || std::string_view(type) != "table") return ProfilesKind::Other;
    kind = ProfilesKind::Table;
  }
  return kind;
}

// The rows of the database copy at `db_file`; those read before a failure
// stay.
DatabaseRead read_profile_rows(const fs::path& db_file, const fs::path& profiles,
                               std::vector<FoundInstance>& out) {
  auto opened = open_read_only_database(db_file);
  if (!opened) return {};
  sqlite3* db = opened->get();
  sqlite3_busy_timeout(db, 5000);
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
  sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, kMaxStatementBytes);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  auto deadline = std::chrono::steady_clock::now() + kReadDeadline;
  sqlite3_progress_handler(db, kStepsBetweenChecks, past_deadline, &deadline);
  const auto ended = [&](int rc) -> DatabaseRead {
    if (rc == SQLITE_INTERRUPT) return {stopped("it took longer than 2 seconds.")};
    if (rc == SQLITE_TOOBIG) return {stopped("it holds a value too large to be a profile's.")};
    return {};
  };

  auto kind = profiles_kind(db);
  if (!kind) return ended(sqlite3_errcode(db));
  if (*kind == ProfilesKind::Missing) return {};  // another layout: the profile files speak
  if (*kind == ProfilesKind::Other) return {refused("its profiles aren't a table.")};
  sqlite3_stmt* raw_statement = nullptr;
  if (sqlite3_prepare_v2(db, kProfilesQuery, -1, &raw_statement, nullptr) != SQLITE_OK)
    return ended(sqlite3_errcode(db));
  SqliteStatement statement(raw_statement);
  for (std::size_t rows = 0;; ++rows) {
    const int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_DONE) return {};
    if (rc != SQLITE_ROW) return ended(rc);
    if (rows == kMaxRows)
      return {
          "The Modrinth App's database lists more than 1,000 profiles; Quarn shows the first "
          "1,000."};
    if (auto found = profile_row(statement.get(), profiles)) out.push_back(std::move(*found));
  }
}

// A file over the cap is refused before any of it is copied.
bool too_large(const FileHandle& file) {
  auto info = file.info();
  return info && info->size > kMaxDatabaseBytes;
}

// app.db and its write-ahead log, when there is one, each opened once and
// copied from that descriptor into a folder of our own, where SQLite may
// leave what it likes. A link, a FIFO or a device at either name is
// refused at once.
DatabaseRead read_database_copy(const fs::path& db, const fs::path& profiles,
                                std::vector<FoundInstance>& out) {
  const auto not_regular = [](const Error& e) { return e.detail() == "not a regular file"; };
  auto source = open_regular(db, Links::NoFollow);
  if (!source && not_regular(source.error())) return {refused("it isn't a regular file.")};
  if (!source) return {};
  fs::path wal = db;
  wal += "-wal";
  auto wal_source = open_regular(wal, Links::NoFollow);
  const bool has_wal = wal_source.has_value();
  if (!has_wal && not_regular(wal_source.error()))
    return {refused("its write-ahead log isn't a regular file.")};
  if (too_large(*source) || (has_wal && too_large(*wal_source)))
    return {refused("it is larger than 64 MiB.")};
  auto temp = PrivateTempDir::make(kAppDbCopyPrefix);
  if (!temp) return {};
  const fs::path copy = temp->path() / "app.db";
  if (!copy_open_file(*source, copy)) return {};
  if (has_wal && !copy_open_file(*wal_source, temp->path() / "app.db-wal")) return {};
  return read_profile_rows(copy, profiles, out);
}

// The launcher's own row of the scan, telling why its database was not read
// (or not read whole).
FoundInstance database_problem(const fs::path& db, std::string problem) {
  FoundInstance row;
  row.source = "Modrinth App";
  row.path = path_text(db);
  row.name = "Modrinth App";
  row.problem = std::move(problem);
  return row;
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
  // A path SQLite can't be given as UTF-8 counts as a database that can't be
  // opened.
  DatabaseRead read;
  if (exists_at(db) && !is_folder_at(db) && is_valid_utf8(db.native()))
    read = read_database_copy(db, profiles, out);
  if (out.empty()) {
    if (auto listing = list_dir(profiles, Links::Follow))
      for (const DirEntry& entry : listing->entries)
        if (auto found = read_modrinth_profile(profiles / entry.name))
          out.push_back(std::move(*found));
  }
  if (read.problem) out.push_back(database_problem(db, std::move(*read.problem)));
  return out;
}

std::vector<FoundInstance> keep_found_by_path(std::vector<FoundInstance> found,
                                              std::string_view path) {
  std::erase_if(found, [path](const FoundInstance& f) { return f.path != path; });
  return found;
}

}  // namespace quarn
