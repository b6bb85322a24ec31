#pragma once
// Player names at the game services: whether the name may change now, which
// candidate names are free, and the change itself. Every call blocks on the
// network and may run on any worker thread; none holds a lock across a
// request.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skins/profile_view.hpp"
#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct Accounts;

inline constexpr std::int64_t kNameChangeIntervalMs = 2'592'000'000;  // 30 days
inline constexpr std::size_t kNameCheckGroup = 4;

// 3 to 16 bytes, each an ASCII letter, digit or "_".
bool is_well_formed_name(std::string_view name);

struct NameChangeInfo {
  bool allowed = false;
  std::optional<std::int64_t> changed_at;      // ms since the Unix epoch
  std::optional<std::int64_t> next_change_at;  // only while a change isn't allowed
};
// Written as allowed, changedAt, nextChangeAt.
void write_node(json::Writer& w, const NameChangeInfo& v);
std::string ts_node(json::TsSink& ts, std::type_identity<NameChangeInfo>);

// The active account's answer from the services. Fails with require_account's
// errors, Http for a transport failure or an unreadable body, and Msg
// "Mojang didn't say whether you can change your name ({status text})."
Result<NameChangeInfo> name_change_info(const Accounts& accounts);

enum class NameStatus { Available, Taken, NotAllowed, Invalid, Unknown };
std::string_view name_status_text(NameStatus status);  // "available", "taken", ...

struct NameCheckEntry {
  std::string name;
  NameStatus status = NameStatus::Unknown;
};
struct NameCheckResult {
  std::vector<NameCheckEntry> results;
  bool limited = false;  // a lookup was refused for too many requests
};
// Written as results (name, status), limited.
void write_node(json::Writer& w, const NameCheckEntry& v);
std::string ts_node(json::TsSink& ts, std::type_identity<NameCheckEntry>);
void write_node(json::Writer& w, const NameCheckResult& v);
std::string ts_node(json::TsSink& ts, std::type_identity<NameCheckResult>);

// Looks the names up as given, kNameCheckGroup at a time on one transfer set,
// until `want` (at least 1) are free, a lookup is rate-limited, or none are
// left. Fails with require_account's errors, and with Msg "Mojang's name
// check isn't answering right now. Try again in a minute." when every entry
// is "unknown".
Result<NameCheckResult> check_names(const Accounts& accounts, const std::vector<std::string>& names,
                                    std::uint64_t want);

// Renames the active account's profile to the trimmed name and keeps the
// stored account's name in line; gives the new profile's view.
// A malformed name fails with "Names are 3 to 16 letters, numbers or
// underscores." before any account is asked for; every refusal of the
// services is a sentence for the player (Msg).
Result<ProfileView> change_name(const Accounts& accounts, std::string_view name);

}  // namespace quarn
