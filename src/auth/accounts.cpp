#include "auth/accounts.hpp"

#include "platform/fs.hpp"
#include "platform/place_file.hpp"
#include "util/json.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

using json::Node;
using json::Road;

const std::vector<json::Field<Account>>& account_fields() {
  static const std::vector<json::Field<Account>> fields = {
      json::field("uuid", &Account::uuid, true),
      json::field("name", &Account::name, true),
      json::field("addedAt", &Account::added_at, true),
      json::field("skinUrl", &Account::skin_url),
      json::field("skinVariant", &Account::skin_variant),
  };
  return fields;
}

}  // namespace

// Found by the toolkit for the list's elements; declared here only, as no
// other file reads or writes an account by itself.
json::ReadResult<Account> read_node(const Node& n, Road road, std::type_identity<Account>) {
  // Elements are objects; the toolkit's array form of a record is not part
  // of this file's format.
  if (n.type != Node::Type::Object)
    return std::unexpected(json::invalid_type(n, "struct Account", road));
  return json::read_record(n, road, "struct Account", Account{}, account_fields());
}

void write_node(json::Writer& w, const Account& a) {
  json::write_record(w, a, account_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<Account>) {
  return json::ts_record(ts, "Account", account_fields());
}

fs::path accounts_file(const fs::path& data_dir) {
  return data_dir / "accounts.json";
}

std::mutex& accounts_file_lock() {
  static std::mutex m;
  return m;
}

Result<std::vector<Account>> parse_accounts(std::string_view text) {
  auto doc = json::parse_document(text);
  if (!doc) return fail(json::to_error(doc.error()));
  auto list = json::read_as<std::vector<Account>>(*doc, Road::Text);
  if (!list) return fail(json::to_error(list.error()));
  return std::move(*list);
}

Result<std::vector<Account>> read_accounts(const fs::path& data_dir) {
  const fs::path file = accounts_file(data_dir);
  // Only a file surely missing means no accounts; one that can't be looked
  // at fails to be read below.
  if (auto there = anything_at(file, Links::Follow); there && !*there)
    return std::vector<Account>{};
  auto text = read_file(file);
  if (!text) return fail(text.error());
  return parse_accounts(*text);
}

std::vector<Account> load_accounts(const fs::path& data_dir) {
  auto list = read_accounts(data_dir);
  return list ? std::move(*list) : std::vector<Account>{};
}

std::string accounts_text(const std::vector<Account>& accounts) {
  json::Writer w(json::Writer::Style::Pretty);
  json::write_as(w, accounts);
  return w.take();
}

Status save_accounts(const fs::path& data_dir, const std::vector<Account>& accounts) {
  return write_atomic(accounts_file(data_dir), accounts_text(accounts), Durability::Record);
}

}  // namespace quarn
