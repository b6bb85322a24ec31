#pragma once
// The Modrinth App: profiles are folders under its data folder's `profiles`,
// each described by a row of the SQLite database app.db beside that folder
// or by its own profile.json.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "importer/found_instance.hpp"

namespace quarn {

// One profile folder by its profile.json; nothing only when that file can't
// be read as JSON. Blocks on the disk.
std::optional<FoundInstance> read_modrinth_profile(const std::filesystem::path& folder);

// Every profile of the data folder: the database's when it gives any,
// otherwise those of the profile.json files under `profiles`. The database
// has one of two layouts: current releases keep `instances`, each playing
// its applied `instance_content_sets` row, with `instance_launch_overrides`
// (memory, extra arguments, window) as SQLite's binary JSON; older ones keep
// one table of `profiles`. Play time and last play (Unix seconds) come only
// from the first. A profile whose path is absolute or climbs out of
// `profiles` is listed with a problem and no game folder, never scanned or
// copied. The database is never opened where it lies: opening a database in
// write-ahead-log mode makes SQLite leave its -shm and -wal files beside it,
// even read-only, so app.db (with its -wal file) is copied into a private
// temporary folder and read there. The database is not trusted: a file over
// 64 MiB is not copied, its tables are read only when they are tables, at
// most 1,000 rows, for at most 2 seconds, with no string or blob SQLite makes
// over 1 MiB, and a row whose text columns exceed 4096 bytes is skipped. A
// read the bounds end adds one record of its own (source "Modrinth App", the
// database's path, name "Modrinth App") whose problem tells why; so does a
// database of neither layout (or no database at all) when nothing else
// speaks for the app. Never fails; blocks on the disk.
std::vector<FoundInstance> read_modrinth_app_db(const std::filesystem::path& data_folder);
// The prefix of that private folder's name (PrivateTempDir), by which a later
// start finds the copies of scans that were killed.
inline constexpr std::string_view kAppDbCopyPrefix = "quarn-app-db";

// The records whose path is exactly `path`, in their order.
std::vector<FoundInstance> keep_found_by_path(std::vector<FoundInstance> found,
                                              std::string_view path);

}  // namespace quarn
