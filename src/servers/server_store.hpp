#pragma once
// The player's own servers and the hidden marks, kept in servers.json in the
// app data folder. There is no cache: every caller reads the file anew, and a
// writer replaces it whole, so a reader sees the old file or the new one.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace quarn {

struct CustomServer {
  std::string id;  // 32 lower-case hex digits
  std::string name;
  std::string address;        // as typed, trimmed; never rewritten
  std::int64_t added_at = 0;  // ms since the Unix epoch
  bool operator==(const CustomServer&) const = default;
};

struct ServerStore {
  std::vector<CustomServer> custom;  // newest first
  std::vector<std::string> hidden;   // own or featured ids, in the order hidden
  bool operator==(const ServerStore&) const = default;
};

std::filesystem::path servers_file(const std::filesystem::path& data_dir);

// The file's text in either form (an object, or the two lists as an array);
// a Json error for anything else.
Result<ServerStore> parse_servers(std::string_view text);
// Pretty JSON as the file holds it.
std::string servers_text(const ServerStore& store);

// The stored servers; a missing or unreadable file is an empty store. Never
// fails and never writes, so any thread may call it (the presence does).
ServerStore load_servers(const std::filesystem::path& data_dir);

// Replaces servers.json, flushed to the disk; the Io error of the write
// leaves the old file as it was.
Status save_servers(const std::filesystem::path& data_dir, const ServerStore& store);

// save_servers for the commands that change the list: a file that is there
// but unreadable (served as empty, so the change would lose it) is first
// copied to "servers.json.corrupt-<ms>" beside it. When that copy can't be
// made this fails with the file error and writes nothing. Blocks on the disk.
Status replace_servers(const std::filesystem::path& data_dir, const ServerStore& store);

}  // namespace quarn
