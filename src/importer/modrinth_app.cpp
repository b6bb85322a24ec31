#include "importer/modrinth_app.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <memory>

#include "importer/reader_common.hpp"
#include "importer/sqlite_jsonb.hpp"
#include "platform/copy_dir.hpp"
#include "platform/dir_listing.hpp"
#include "platform/fs.hpp"
#include "platform/path_queries.hpp"
#include "platform/read_only_database.hpp"
#include "platform/system_memory.hpp"
#include "platform/temporaries.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;
using json::Node;

namespace {

// The layout of releases before mid-2026: one table of profiles.
constexpr const char* kProfilesQuery =
    "SELECT path, name, game_version, mod_loader, mod_loader_version FROM profiles";
// The current layout: each instance plays its applied content set, with its
// launch overrides beside it.
constexpr const char* kInstancesQuery =
    "SELECT i.path, i.name, s.game_version, s.loader, s.loader_version, i.last_played, "
    "i.submitted_time_played, i.recent_time_played, {} "
    "FROM instances AS i LEFT JOIN instance_content_sets AS s "
    "ON s.id = i.applied_content_set_id";
constexpr const char* kOverridesColumn =
    "(SELECT o.overrides FROM instance_launch_overrides AS o WHERE o.instance_id = i.id LIMIT 1)";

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

// An integer column, or nothing for NULL or any other type.
std::optional<std::int64_t> column_integer(sqlite3_stmt* st, int column) {
  if (sqlite3_column_type(st, column) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_int64(st, column);
}

// A JSON column: SQLite's binary JSON in a blob, or JSON text (as older
// releases and hand edits leave it).
std::optional<Node> column_json(sqlite3_stmt* st, int column) {
  const int type = sqlite3_column_type(st, column);
  if (type != SQLITE_BLOB && type != SQLITE_TEXT) return std::nullopt;
  const void* data =
      type == SQLITE_BLOB ? sqlite3_column_blob(st, column) : sqlite3_column_text(st, column);
  const std::string_view bytes(
      static_cast<const char*>(data),
      data ? static_cast<std::size_t>(sqlite3_column_bytes(st, column)) : 0);
  if (type == SQLITE_BLOB) return decode_jsonb(bytes);
  auto doc = json::parse_document(bytes, kJsonbMaxValues);
  if (!doc) return std::nullopt;
  return std::move(*doc);
}

// A path or a name of a profile; a longer text makes its row unreadable.
constexpr std::size_t kMaxKeptText = 4096;

bool text_kept_short(const ColumnText& c) {
  return !c.text || c.text->size() <= kMaxKeptText;
}

// The profile's folder when its path names one inside `profiles`: the path
// comes from another program's database, and one that is absolute or climbs
// out with ".." is no profile of the app's to scan or copy.
std::optional<fs::path> profile_folder(const fs::path& profiles, const std::string& path) {
  const fs::path relative(path);
  if (relative.empty() || relative.has_root_path()) return std::nullopt;
  for (const fs::path& part : relative)
    if (part == ".." || part == "." || part.empty()) return std::nullopt;
  return profiles / relative;
}

constexpr const char* kOutsideProfiles =
    "This profile's folder lies outside the Modrinth App's profiles folder, so Quarn won't read "
    "or copy it.";

// What a row of either layout says, before it becomes a record.
struct ProfileRow {
  ColumnText path, name, version, loader, loader_version;
};

std::optional<ProfileRow> read_profile_columns(sqlite3_stmt* st) {
  ProfileRow row{column_text(st, 0, false), column_text(st, 1, false), column_text(st, 2, true),
                 column_text(st, 3, true), column_text(st, 4, true)};
  for (const ColumnText* c : {&row.path, &row.name, &row.version, &row.loader, &row.loader_version})
    if (!c->readable || !text_kept_short(*c)) return std::nullopt;
  return row;
}

FoundInstance profile_record(const ProfileRow& row, const fs::path& profiles) {
  FoundInstance found;
  found.source = "Modrinth App";
  const auto folder = profile_folder(profiles, *row.path.text);
  found.path = path_text(profiles / *row.path.text);
  found.name = *row.name.text;
  const auto& version = row.version.text;
  found.game_version =
      version && !version->empty() ? FoundVersion::exact(*version) : FoundVersion::unknown();
  found.loader = map_external_loader(row.loader.text.value_or("vanilla"));
  if (const auto& v = row.loader_version.text; v && !v->empty() && *v != "stable" && *v != "latest")
    found.loader_version = *v;
  found.copy_filter = {false, {"profile.json"}};
  if (folder)
    found.game_dir = *folder;
  else
    found.problem = kOutsideProfiles;
  return found;
}

std::optional<FoundInstance> old_profile_row(sqlite3_stmt* st, const fs::path& profiles) {
  auto row = read_profile_columns(st);
  if (!row) return std::nullopt;
  return finish_external_instance(profile_record(*row, profiles));
}

// Arguments as one text the launch splits again: one holding white space is
// put in double quotes.
std::string joined_arguments(const Node& args) {
  std::string out;
  for (const Node& arg : args.items) {
    if (arg.type != Node::Type::String || arg.text.empty()) continue;
    if (!out.empty()) out += ' ';
    const bool spaced = std::ranges::any_of(arg.text, [](char c) { return c == ' ' || c == '\t'; });
    out += spaced ? "\"" + arg.text + "\"" : arg.text;
  }
  return out;
}

// A width or height: a whole number of pixels, at least one.
std::optional<std::uint32_t> window_side(const Node& n) {
  if (n.type != Node::Type::UInt || n.uint_value == 0 || n.uint_value > 0xFFFF'FFFFull)
    return std::nullopt;
  return static_cast<std::uint32_t>(n.uint_value);
}

// What an instance sets for its own launches; null members (the app's own
// defaults) carry nothing over.
void carry_launch_overrides(const Node& overrides, FoundInstance& found) {
  if (auto mb = found_count(found_object(&overrides, "memory"), "maximum"))
    found.memory_mb = accept_memory_mb(*mb, total_memory_bytes());
  if (const Node* args = json::last_member(overrides, "extra_launch_args");
      args && args->type == Node::Type::Array)
    if (std::string joined = joined_arguments(*args); !joined.empty()) found.jvm_args = joined;
  const Node* fullscreen = json::last_member(overrides, "force_fullscreen");
  const bool full = fullscreen && fullscreen->type == Node::Type::Bool && fullscreen->boolean;
  const Node* size = json::last_member(overrides, "game_resolution");
  const bool pair = size && size->type == Node::Type::Array && size->items.size() == 2;
  auto width = pair ? window_side(size->items[0]) : std::nullopt;
  auto height = pair ? window_side(size->items[1]) : std::nullopt;
  if (width && height)
    found.window = WindowSettings{true, *width, *height, full};
  else if (full)
    found.window = WindowSettings{false, WindowSettings{}.width, WindowSettings{}.height, true};
}

std::optional<FoundInstance> instance_row(sqlite3_stmt* st, const fs::path& profiles) {
  auto row = read_profile_columns(st);
  if (!row) return std::nullopt;
  FoundInstance found = profile_record(*row, profiles);
  // Times are Unix seconds.
  if (auto last = column_integer(st, 5); last && *last > 0 && *last <= INT64_MAX / 1000)
    found.last_played = *last * 1000;
  for (int column : {6, 7})
    if (auto secs = column_integer(st, column); secs && *secs > 0)
      found.play_time_secs = found.play_time_secs > UINT64_MAX - static_cast<std::uint64_t>(*secs)
                                 ? UINT64_MAX
                                 : found.play_time_secs + static_cast<std::uint64_t>(*secs);
  if (auto overrides = column_json(st, 8)) carry_launch_overrides(*overrides, found);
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

// What ended a read early, for the launcher's row of the scan. A database
// that can't be made sense of (no layout Quarn knows, or no database at all)
// is told only when nothing else speaks for the app: its profile files may.
struct DatabaseRead {
  std::optional<std::string> problem = std::nullopt;
  std::optional<std::string> problem_if_alone = std::nullopt;
};

const DatabaseRead kUnknownLayout{
    std::nullopt,
    refused("it holds neither the instances of current releases nor the profiles of older ones.")};

int past_deadline(void* deadline) {
  return std::chrono::steady_clock::now() >
                 *static_cast<std::chrono::steady_clock::time_point*>(deadline)
             ? 1
             : 0;
}

// What the schema says a name is. A view or a trigger runs what its author
// wrote, for as long as it likes; only a table is read.
enum class SchemaKind { Missing, Table, Other };

std::optional<SchemaKind> schema_kind(sqlite3* db, const char* name) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT type FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE", -1,
                         &raw, nullptr) != SQLITE_OK)
    return std::nullopt;
  SqliteStatement st(raw);
  sqlite3_bind_text(st.get(), 1, name, -1, SQLITE_STATIC);
  SchemaKind kind = SchemaKind::Missing;
  for (int rc; (rc = sqlite3_step(st.get())) != SQLITE_DONE;) {
    if (rc != SQLITE_ROW) return std::nullopt;
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
    if (!type || std::string_view(type) != "table") return SchemaKind::Other;
    kind = SchemaKind::Table;
  }
  return kind;
}

using RowReader = std::optional<FoundInstance> (*)(sqlite3_stmt*, const fs::path&);

// The query of the layout the database has and the reader of its rows, or
// why none is read.
struct Layout {
  std::string query;
  RowReader row = nullptr;
};

std::expected<Layout, DatabaseRead> database_layout(sqlite3* db,
                                                    const std::function<DatabaseRead(int)>& ended) {
  std::map<std::string_view, SchemaKind> kinds;
  for (const char* name :
       {"instances", "instance_content_sets", "instance_launch_overrides", "profiles"}) {
    auto kind = schema_kind(db, name);
    if (!kind) return std::unexpected(ended(sqlite3_errcode(db)));
    kinds[name] = *kind;
  }
  const SchemaKind instances = kinds["instances"], sets = kinds["instance_content_sets"],
                   overrides = kinds["instance_launch_overrides"];
  if (instances == SchemaKind::Other || sets == SchemaKind::Other || overrides == SchemaKind::Other)
    return std::unexpected(DatabaseRead{refused("its instances aren't a table.")});
  if (instances == SchemaKind::Table && sets == SchemaKind::Table)
    return Layout{fmt::format(fmt::runtime(kInstancesQuery),
                              overrides == SchemaKind::Table ? kOverridesColumn : "NULL"),
                  instance_row};
  if (kinds["profiles"] == SchemaKind::Other)
    return std::unexpected(DatabaseRead{refused("its profiles aren't a table.")});
  if (kinds["profiles"] == SchemaKind::Table) return Layout{kProfilesQuery, old_profile_row};
  return std::unexpected(kUnknownLayout);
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
  const auto ended = [](int rc) -> DatabaseRead {
    if (rc == SQLITE_INTERRUPT) return {stopped("it took longer than 2 seconds.")};
    if (rc == SQLITE_TOOBIG) return {stopped("it holds a value too large to be a profile's.")};
    if (rc == SQLITE_NOTADB) return {std::nullopt, refused("it isn't a database.")};
    return kUnknownLayout;
  };

  auto layout = database_layout(db, ended);
  if (!layout) return layout.error();
  sqlite3_stmt* raw_statement = nullptr;
  if (sqlite3_prepare_v2(db, layout->query.c_str(), -1, &raw_statement, nullptr) != SQLITE_OK)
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
    if (auto found = layout->row(statement.get(), profiles)) out.push_back(std::move(*found));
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
  if (!read.problem && out.empty()) read.problem = std::move(read.problem_if_alone);
  if (read.problem) out.push_back(database_problem(db, std::move(*read.problem)));
  return out;
}

std::vector<FoundInstance> keep_found_by_path(std::vector<FoundInstance> found,
                                              std::string_view path) {
  std::erase_if(found, [path](const FoundInstance& f) { return f.path != path; });
  return found;
}

}  // namespace quarn
