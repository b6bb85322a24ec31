#pragma once
// The list of signed-in accounts, "accounts.json" in the app data folder. It
// holds only what may be shown; tokens live in the sealed store under the
// same uuid. The list is never held in memory: each user reads it, changes
// its copy and writes it back whole, under accounts_file_lock().

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct Account {
  std::string uuid;  // the game profile's id exactly as the game services give it
  std::string name;
  std::int64_t added_at = 0;  // ms since the Unix epoch of the sign-in that wrote it
  std::optional<std::string> skin_url;
  std::optional<std::string> skin_variant;
  bool operator==(const Account&) const = default;
};

// Missing, unreadable or damaged: an empty list, without a word.
std::vector<Account> load_accounts(const std::filesystem::path& data_dir);
// Missing: an empty list. A file that exists but can't be read as the list is
// an error (Io or Json), for the writers that must not replace it.
Result<std::vector<Account>> read_accounts(const std::filesystem::path& data_dir);
Status save_accounts(const std::filesystem::path& data_dir, const std::vector<Account>& accounts);

// The compact form the UI receives.
void write_node(json::Writer& w, const Account& a);
std::string ts_node(json::TsSink& ts, std::type_identity<Account>);
// The file's text and its reader.
std::string accounts_text(const std::vector<Account>& accounts);
Result<std::vector<Account>> parse_accounts(std::string_view text);

// Held across every read-change-write of the list, so that a sign-in, a
// removal and a name change never undo each other.
std::mutex& accounts_file_lock();

std::filesystem::path accounts_file(const std::filesystem::path& data_dir);

}  // namespace quarn
