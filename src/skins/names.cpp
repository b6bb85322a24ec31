/*
 * Asks the Minecraft services about player names with the active account's token: whether a change
 * is allowed, which candidates are free, and the change itself. Failed answers become sentences
 * for the player or, in the candidate check, a status of their own. The candidate check runs group
 * by group and stops early, while the change tests the name before it asks for an account and
 * updates the stored account's name before it builds the view. The field tables are shared by the
 * JSON writers and the TypeScript descriptions, so both follow one list of keys.
 */
#include "skins/names.hpp"

#include <fmt/format.h>

#include <array>
#include <span>

#include "auth/profile.hpp"
#include "auth/refresh.hpp"
#include "net/http_client.hpp"
#include "net/send_together.hpp"
#include "net/status_text.hpp"
#include "net/url_encode.hpp"
#include "skins/profile_view.hpp"
#include "util/json.hpp"
#include "util/rfc3339.hpp"
#include "util/text.hpp"

namespace quarn {

using json::Node;
using json::Road;

namespace {

struct RawNameChange {
  std::optional<std::string> changed_at;
  bool name_change_allowed = false;
};

// Only nameChangeAllowed is marked as required. Without changedAt the member stays empty, and
// name_change_info then gives no dates.
json::ReadResult<RawNameChange> read_raw_name_change(const Node& n) {
  return json::read_record<RawNameChange>(
      n, Road::Text, "struct Raw", RawNameChange{},
      {
          json::field("changedAt", &RawNameChange::changed_at),
          json::field("nameChangeAllowed", &RawNameChange::name_change_allowed, true),
      });
}

// Gives null for a node that isn't an object, and the first match when a key occurs twice. The
// pointer leads into the node, so it must not outlive the document.
const Node* member_of(const Node& object, std::string_view key) {
  if (object.type != Node::Type::Object) return nullptr;
  for (const auto& [k, v] : object.members)
    if (k == key) return &v;
  return nullptr;
}

// Takes a null object as "no such member", so a failed member_of can be passed straight in. A
// value of another type counts as missing. The text returned is a copy and may outlive the
// document.
std::optional<std::string> text_member(const Node* object, std::string_view key) {
  const Node* v = object ? member_of(*object, key) : nullptr;
  if (!v || v->type != Node::Type::String) return std::nullopt;
  return v->text;
}

// The services' path of one name; the name is a well-formed one, so the
// encoding leaves it as it is.
std::string name_path(std::string_view name, std::string_view tail = "") {
  return fmt::format("/minecraft/profile/name/{}{}", encode_path_segment(name), tail);
}

// One lookup's outcome: a status, or nothing when it was rate-limited.
std::optional<NameStatus> judge_lookup(const Result<HttpResponse>& answer) {
  if (!answer) return NameStatus::Unknown;
  // Kept apart from Unknown: check_names reads the empty result as a sign to stop, while after an
  // Unknown it goes on with the next group.
  if (answer->status == 429) return std::nullopt;
  if (answer->status != 200) return NameStatus::Unknown;
  auto doc = json::parse_document(answer->body);
  if (!doc) return NameStatus::Unknown;
  auto status = text_member(&*doc, "status");
  // An empty optional equals no text, so a 200 answer with another status, or with none, falls
  // through to NotAllowed.
  if (status == "AVAILABLE") return NameStatus::Available;
  if (status == "DUPLICATE") return NameStatus::Taken;
  return NameStatus::NotAllowed;
}

// Looks up one group of names at once and waits for all of them.
std::vector<std::optional<NameStatus>> look_up_group(const HttpClient& client,
                                                     const Endpoints& endpoints,
                                                     const std::string& token,
                                                     std::span<const std::string> names) {
  // Every slot starts as Invalid, and a malformed name keeps that without a request being sent.
  // For {"ab", "abc"} only index 1 is sent, so answers[0] lands in got[1].
  std::vector<std::optional<NameStatus>> got(names.size(), NameStatus::Invalid);
  std::vector<std::size_t> sent;
  std::vector<HttpRequest> requests;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!is_well_formed_name(names[i])) continue;
    sent.push_back(i);
    requests.push_back(
        HttpRequest::get(endpoints.minecraft_services.url(name_path(names[i], "/available")))
            .bearer(token));
  }
  auto answers = send_together(client, requests);
  // Pairs by position: answers must hold one entry for each request, in the order of the requests.
  for (std::size_t k = 0; k < sent.size(); ++k) got[sent[k]] = judge_lookup(answers[k]);
  return got;
}

// Picks the sentence for a failed rename. The detail in the body goes before the HTTP status, so a
// 403 whose details say DUPLICATE is reported as a taken name and not as a waiting time. A body
// that can't be parsed leaves the detail empty, and the status alone decides.
std::string refusal_text(long status, const std::string& body, std::string_view name) {
  std::optional<std::string> detail;
  if (auto doc = json::parse_document(body)) {
    const Node* details = member_of(*doc, "details");
    if (details && details->type == Node::Type::Object) detail = text_member(details, "status");
  }
  if (detail == "DUPLICATE") return fmt::format("Someone just took {}. Pick another one.", name);
  if (detail == "NOT_ALLOWED" || status == 400)
    return fmt::format("Mojang doesn't allow the name {}.", name);
  // The days come from the shared interval: 2'592'000'000 ms / 86'400'000 ms a day = 30.
  if (status == 403)
    return fmt::format("You can't change your name yet. Mojang allows one change every {} days.",
                       kNameChangeIntervalMs / 86'400'000);
  if (status == 429) return "Too many tries in a row. Wait a minute and try again.";
  return fmt::format("Mojang didn't change your name ({}).", status);
}

}  // namespace

// Plain range tests keep the answer independent of the locale. A byte of a multi-byte UTF-8
// character lies outside all the ranges, whether char is signed or not. name_path relies on this
// rule.
bool is_well_formed_name(std::string_view name) {
  if (name.size() < 3 || name.size() > 16) return false;
  for (char c : name) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '_') return false;
  }
  return true;
}

namespace {

// Built on the first call and then shared by reference. A field added here shows up in the written
// JSON and in the TypeScript type together.
const std::vector<json::Field<NameChangeInfo>>& name_change_fields() {
  static const std::vector<json::Field<NameChangeInfo>> fields{
      json::field("allowed", &NameChangeInfo::allowed),
      json::field("changedAt", &NameChangeInfo::changed_at),
      json::field("nextChangeAt", &NameChangeInfo::next_change_at),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const NameChangeInfo& v) {
  json::write_record(w, v, name_change_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<NameChangeInfo>) {
  return json::ts_record(ts, "NameChangeInfo", name_change_fields());
}

Result<NameChangeInfo> name_change_info(const Accounts& accounts) {
  auto access = TRY(require_account(accounts));
  auto req =
      HttpRequest::get(accounts.endpoints.minecraft_services.url("/minecraft/profile/namechange"))
          .bearer(access.mc_token);
  auto resp = TRY(accounts.client->send(req));
  if (!resp.success())
    return fail(Error::msg(fmt::format("Mojang didn't say whether you can change your name ({}).",
                                       status_text(resp.status))));
  auto doc = json::parse_document(resp.body);
  if (!doc) return fail(body_decode_error(doc.error().text()));
  auto raw = read_raw_name_change(*doc);
  if (!raw) return fail(body_decode_error(raw.error().text()));
  NameChangeInfo info;
  info.allowed = raw->name_change_allowed;
  if (raw->changed_at) info.changed_at = rfc3339_to_unix_ms(*raw->changed_at);
  // The next date is worked out here from the last change, and needs both a refusal and a known
  // date. A change at 1'000'000'000'000 gives 1'002'592'000'000.
  if (!info.allowed && info.changed_at)
    info.next_change_at = *info.changed_at + kNameChangeIntervalMs;
  return info;
}

// These texts are also what read_name_status accepts and what the TypeScript type lists, so
// changing one changes all three. Unknown leaves the switch and shares the last return with values
// outside the enum.
std::string_view name_status_text(NameStatus status) {
  switch (status) {
    case NameStatus::Available:
      return "available";
    case NameStatus::Taken:
      return "taken";
    case NameStatus::NotAllowed:
      return "not_allowed";
    case NameStatus::Invalid:
      return "invalid";
    case NameStatus::Unknown:
      break;
  }
  return "unknown";
}

namespace {

// Kept by hand beside the enum: a status left out here could still be written, but would be
// refused on reading and be absent from the TypeScript type.
constexpr std::array<NameStatus, 5> kNameStatuses{NameStatus::Available, NameStatus::Taken,
                                                  NameStatus::NotAllowed, NameStatus::Invalid,
                                                  NameStatus::Unknown};

void write_name_status(json::Writer& w, const NameStatus& status) {
  w.value(name_status_text(status));
}

// Compares with the text of each listed status, so reading mirrors writing without a second table.
// The match is exact, including case.
json::ReadResult<NameStatus> read_name_status(const json::Node& n, json::Road road) {
  auto text = json::read_string(n, road);
  if (!text) return std::unexpected(std::move(text.error()));
  for (NameStatus s : kNameStatuses)
    if (name_status_text(s) == *text) return s;
  return std::unexpected(json::invalid_value(n, "a name status", road));
}

std::string name_statuses_ts() {
  std::vector<std::string_view> texts;
  for (NameStatus s : kNameStatuses) texts.push_back(name_status_text(s));
  return json::ts_literals_of(texts);
}

// The status goes through its own reader and writer, and json::typed gives it the list of allowed
// texts as its TypeScript type.
const std::vector<json::Field<NameCheckEntry>>& name_check_entry_fields() {
  static const std::vector<json::Field<NameCheckEntry>> fields{
      json::field("name", &NameCheckEntry::name),
      json::typed(
          json::field("status", &NameCheckEntry::status, read_name_status, write_name_status),
          name_statuses_ts()),
  };
  return fields;
}

const std::vector<json::Field<NameCheckResult>>& name_check_fields() {
  static const std::vector<json::Field<NameCheckResult>> fields{
      json::field("results", &NameCheckResult::results),
      json::field("limited", &NameCheckResult::limited),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const NameCheckEntry& v) {
  json::write_record(w, v, name_check_entry_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<NameCheckEntry>) {
  return json::ts_record(ts, "NameCheckEntry", name_check_entry_fields());
}

void write_node(json::Writer& w, const NameCheckResult& v) {
  json::write_record(w, v, name_check_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<NameCheckResult>) {
  return json::ts_record(ts, "NameCheckResult", name_check_fields());
}

// Works through the names in order and keeps the entries in that order. A group is always judged
// whole, so more free names than wanted can come back: with a want of 1, a first group with three
// free names returns all three.
Result<NameCheckResult> check_names(const Accounts& accounts, const std::vector<std::string>& names,
                                    std::uint64_t want) {
  auto access = TRY(require_account(accounts));
  // With a goal of 0 the loop would end after the first group even if none of its names were free.
  const std::uint64_t goal = want == 0 ? 1 : want;
  NameCheckResult out;
  std::uint64_t available = 0;
  // The last group may be short: 10 names go as 4, 4 and 2. An empty list sends nothing and
  // returns an empty result.
  for (std::size_t start = 0; start < names.size(); start += kNameCheckGroup) {
    auto group = std::span<const std::string>(names).subspan(
        start, std::min(kNameCheckGroup, names.size() - start));
    auto got = look_up_group(*accounts.client, accounts.endpoints, access.mc_token, group);
    for (std::size_t i = 0; i < group.size(); ++i) {
      // A rate-limited name gets no entry at all, but the other answers of its group are still
      // kept before the loop ends.
      if (!got[i]) {
        out.limited = true;
        continue;
      }
      if (*got[i] == NameStatus::Available) ++available;
      out.results.push_back({group[i], *got[i]});
    }
    if (out.limited || available >= goal) break;
  }
  // Starts from "not empty", so no names, or a group that was wholly rate-limited, is not taken
  // for an outage. One status other than Unknown, even Invalid, is enough to return the results.
  bool all_unknown = !out.results.empty();
  for (const auto& e : out.results) all_unknown = all_unknown && e.status == NameStatus::Unknown;
  if (all_unknown)
    return fail(
        Error::msg("Mojang's name check isn't answering right now. Try again in a minute."));
  return out;
}

Result<ProfileView> change_name(const Accounts& accounts, std::string_view name) {
  const std::string trimmed(trim_unicode_ws(name));
  if (!is_well_formed_name(trimmed))
    return fail(Error::msg("Names are 3 to 16 letters, numbers or underscores."));
  auto access = TRY(require_account(accounts));
  auto req = HttpRequest::put(accounts.endpoints.minecraft_services.url(name_path(trimmed)))
                 .bearer(access.mc_token);
  auto resp = TRY(accounts.client->send(req));
  // Only 200 counts as done, since the body is read as the new profile next.
  if (resp.status != 200) return fail(Error::msg(refusal_text(resp.status, resp.body, trimmed)));
  auto profile = TRY(parse_mc_profile(resp));
  // Must come before the return, which moves the profile away.
  sync_account_name(accounts, profile);
  return profile_view(accounts, std::move(profile));
}

}  // namespace quarn
