#include "auth/accounts.hpp"

#include "platform/fs.hpp"
#include "util/json.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

using json::Node;
using json::Road;

json::ReadResult<Account> read_account(const Node& n) {
  // Elements are objects; the toolkit's array form of a record is not part
  // of this file's format.
  if (n.type != Node::Type::Object)
    return std::unexpected(json::invalid_type(n, "struct Account", Road::Text));
  return json::read_record<Account>(n, Road::Text, "struct Account", Account{},
                                    {
                                        json::field("uuid", &Account::uuid, true),
                                        json::field("name", &Account::name, true),
                                        json::field("addedAt", &Account::added_at, true),
                                        json::field("skinUrl", &Account::skin_url),
                                        json::field("skinVariant", &Account::skin_variant),
                                    });
}

void write_account(json::Writer& w, const Account& a) {
  w.begin_object()
      .member("uuid", a.uuid)
      .member("name", a.name)
      .member("addedAt", a.added_at)
      .member("skinUrl", a.skin_url)
      .member("skinVariant", a.skin_variant)
      .end_object();
}

}  // namespace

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
  if (doc->type != Node::Type::Array)
    return fail(json::to_error(json::invalid_type(*doc, "a sequence", Road::Text)));
  std::vector<Account> out;
  out.reserve(doc->items.size());
  for (const Node& item : doc->items) {
    auto a = read_account(item);
    if (!a) return fail(json::to_error(a.error()));
    out.push_back(std::move(*a));
  }
  return out;
}

Result<std::vector<Account>> read_accounts(const fs::path& data_dir) {
  const fs::path file = accounts_file(data_dir);
  std::error_code ec;
  if (!fs::exists(file, ec) && !ec) return std::vector<Account>{};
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
  w.begin_array();
  for (const auto& a : accounts) write_account(w, a);
  w.end_array();
  return w.take();
}

Status save_accounts(const fs::path& data_dir, const std::vector<Account>& accounts) {
  return write_atomic(accounts_file(data_dir), accounts_text(accounts), Durability::Record);
}

std::string serialize_account(const Account& account) {
  json::Writer w;
  write_account(w, account);
  return w.take();
}

}  // namespace quarn
