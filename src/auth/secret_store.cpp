/*
 * Keeps the accounts' tokens in one sealed file and its key in the credential store. Reading runs
 * from the file's bytes through unseal and parse_secrets to a map; writing runs from the map
 * through JSON text and seal to write_atomic. update_secrets holds one mutex over its whole read,
 * change and write, so changes made through it can't overwrite one another within the process. The
 * key is looked up separately, under a mutex of its own, and is created on first need. Buffers
 * that held the key or the plain text are wiped as soon as they have served.
 */
#include "auth/secret_store.hpp"

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>

#include "platform/credentials.hpp"
#include "platform/fs.hpp"
#include "platform/random.hpp"
#include "util/base64.hpp"
#include "util/json.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

// The nonce and tag sizes fix where each part of the file lies, so changing either makes the files
// already written unreadable.
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// RFC 8439's limit for one message: 2^38 - 64 bytes.
constexpr std::uint64_t kMaxPlain = (std::uint64_t{1} << 38) - 64;

// Lets the smart pointer release the context on every return path of seal and unseal, the failing
// ones included.
struct CipherFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// Shared by the threads of this process only; it doesn't hold back a second process using the same
// file.
std::mutex& secrets_file_lock() {
  static std::mutex m;
  return m;
}

// One table serves both read_node and write_node, which keeps the names in step. They are the
// format of files already on disk, so a renamed key no longer matches what was stored.
const std::vector<json::Field<Secret>>& secret_fields() {
  static const std::vector<json::Field<Secret>> fields = {
      json::field("msa_refresh", &Secret::msa_refresh, true),
      json::field("mc_token", &Secret::mc_token, true),
      json::field("mc_expires_at", &Secret::mc_expires_at, true),
      json::field("xuid", &Secret::xuid, true),
  };
  return fields;
}

// The sealed file's bytes; nullopt when it is missing or can't be read.
std::optional<std::string> read_sealed(const fs::path& data_dir) {
  auto bytes = read_file(secrets_file(data_dir));
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// A wrong key, a damaged file and text that doesn't parse all end as an empty map, so the next
// write replaces such a file instead of failing on it.
SecretMap open_or_empty(const TokenKey& key, std::string_view sealed) {
  auto plain = unseal(key, sealed);
  if (!plain) return {};
  auto map = parse_secrets(*plain);
  // Only after parsing, which still reads this buffer; the map has its own copies of the strings.
  OPENSSL_cleanse(plain->data(), plain->size());
  return map ? std::move(*map) : SecretMap{};
}

// The map, and in `key` the key it was opened with; without a sealed file to
// open the key is not asked for. An error only when the key can't be had.
Result<SecretMap> read_with_key(const SecretStore& store, std::optional<TokenKey>& key) {
  auto sealed = read_sealed(store.data_dir);
  // Returning before the key lookup matters: account_token_key would create a key where none
  // exists. The empty `key` also tells update_secrets that it has yet to fetch one.
  if (!sealed || sealed->size() <= kNonceSize) return SecretMap{};
  auto got = account_token_key(credential_store(store));
  if (!got) return fail(got.error());
  // Set even if the file then fails to open, so that update_secrets seals with this key without a
  // second lookup.
  key = *got;
  return open_or_empty(*key, *sealed);
}

// The store's failure as the player reads it: its own sentence when nothing
// provides the store, else what failed in the store's words.
Error store_failure(std::string_view what, const CredentialError& e) {
  if (e.kind == CredentialError::Kind::NoProvider) return Error::msg(e.message);
  return Error::msg(fmt::format("{}: {}", what, e.message));
}

Status write_sealed(const SecretStore& store, const TokenKey& key, const SecretMap& map) {
  std::string plain = secrets_plain_text(map);
  auto sealed = seal(key, plain);
  // Wiped before the result is looked at, so that a failed seal leaves no plain text behind
  // either.
  OPENSSL_cleanse(plain.data(), plain.size());
  if (!sealed) return fail(sealed.error());
  return write_atomic(secrets_file(store.data_dir), *sealed, Durability::Record);
}

}  // namespace

// Found by the toolkit for the map's values; declared here only, as no other
// file reads or writes a secret by itself.
json::ReadResult<Secret> read_node(const json::Node& n, json::Road road,
                                   std::type_identity<Secret>) {
  // Values are objects; the toolkit's array form of a record is not part of
  // this file's format.
  if (n.type != json::Node::Type::Object)
    return std::unexpected(json::invalid_type(n, "struct Secret", road));
  return json::read_record(n, road, "struct Secret", Secret{}, secret_fields());
}

void write_node(json::Writer& w, const Secret& s) {
  json::write_record(w, s, secret_fields());
}

// Runs for each copy, including those inside a Result or an optional. A plain memset on a dying
// object could be optimised away, which OPENSSL_cleanse prevents.
TokenKey::~TokenKey() {
  OPENSSL_cleanse(bytes.data(), bytes.size());
}

fs::path secrets_file(const fs::path& data_dir) {
  return data_dir / "accounts.secure";
}

CredentialStore& credential_store(const SecretStore& store) {
  if (store.credentials) return *store.credentials;
  return *system_credential_store();
}

Status key_keeper_present(CredentialStore& store) {
  auto text = store.get(kKeyService, kKeyUser);
  // The answer is the key itself, though only its presence was asked for.
  if (text) OPENSSL_cleanse(text->data(), text->size());
  // A key not yet created, or any fault other than a missing provider, still counts as present
  // here.
  if (!text && text.error().kind == CredentialError::Kind::NoProvider)
    return fail(Error::msg(text.error().message));
  return ok();
}

Result<TokenKey> account_token_key(CredentialStore& store) {
  // Two first uses at once would each create a key, and whatever the loser
  // sealed could never be opened again.
  static std::mutex creating;
  // Held from the lookup until the new key is stored, so a second caller finds the first one's
  // key.
  std::lock_guard lock(creating);
  TokenKey key;
  auto text = store.get(kKeyService, kKeyUser);
  if (text) {
    auto bytes = base64_decode(*text);
    OPENSSL_cleanse(text->data(), text->size());
    // A damaged entry is reported, not replaced: a new key would shut out whatever the old one
    // sealed.
    if (!bytes || bytes->size() != key.bytes.size())
      return fail(Error::msg("Secure storage key is damaged"));
    std::copy(bytes->begin(), bytes->end(), key.bytes.begin());
    OPENSSL_cleanse(bytes->data(), bytes->size());
    return key;
  }
  // Only a definite "not found" may lead to a new key. After any other fault a key may well exist,
  // and storing over it would lose the sealed file.
  if (text.error().kind != CredentialError::Kind::NotFound)
    return fail(store_failure("Secure storage is unavailable", text.error()));
  secure_random(key.bytes.data(), key.bytes.size());
  std::string encoded = base64_encode(
      std::string_view(reinterpret_cast<const char*>(key.bytes.data()), key.bytes.size()));
  auto stored = store.set(kKeyService, kKeyUser, encoded);
  OPENSSL_cleanse(encoded.data(), encoded.size());
  // A key that couldn't be stored is not handed out, as nothing sealed with it could be opened
  // later.
  if (!stored) return fail(store_failure("Couldn't save to secure storage", stored.error()));
  return key;
}

std::string secrets_plain_text(const SecretMap& map) {
  json::Writer w;
  json::write_as(w, map);
  return w.take();
}

Result<SecretMap> parse_secrets(std::string_view plain) {
  auto doc = json::parse_document(plain);
  if (!doc) return fail(json::to_error(doc.error()));
  // A repeated uuid: the later entry wins.
  auto map = json::read_as<SecretMap>(*doc, json::Road::Text);
  if (!map) return fail(json::to_error(map.error()));
  return std::move(*map);
}

// A 100-byte text gives 128 bytes: the nonce at 0 to 11, the ciphertext at 12 to 111 and the tag
// at 112 to 127. The nonce is drawn anew for each call because repeating one under the same key
// breaks the cipher's secrecy.
Result<std::string> seal(const TokenKey& key, std::string_view plain) {
  if (plain.size() > kMaxPlain) return fail(Error::msg("Encryption failed"));
  std::string out(kNonceSize + plain.size() + kTagSize, '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  secure_random(nonce, kNonceSize);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  // EVP lengths are ints: feed the text in pieces.
  constexpr std::size_t kPiece = 1 << 30;
  bool good = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_chacha20_poly1305(), nullptr,
                                        key.bytes.data(), nonce) == 1;
  std::size_t done = 0;
  // The cipher gives out as many bytes as it takes in, so `done` is the offset in both buffers.
  // Empty text skips the loop and still gets its tag, 28 bytes in all.
  while (good && done < plain.size()) {
    const std::size_t n = std::min(kPiece, plain.size() - done);
    good = EVP_EncryptUpdate(ctx.get(), nonce + kNonceSize + done, &len,
                             reinterpret_cast<const unsigned char*>(plain.data() + done),
                             static_cast<int>(n)) == 1;
    done += n;
  }
  // The tag exists only after the final step, which itself writes no bytes for this cipher.
  good = good && EVP_EncryptFinal_ex(ctx.get(), nonce + kNonceSize + plain.size(), &len) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, kTagSize,
                             nonce + kNonceSize + plain.size()) == 1;
  if (!good) return fail(Error::msg("Encryption failed"));
  return out;
}

std::optional<std::string> unseal(const TokenKey& key, std::string_view sealed) {
  if (sealed.size() < kNonceSize + kTagSize) return std::nullopt;
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
  const std::size_t n = sealed.size() - kNonceSize - kTagSize;
  // The text is decrypted in one call whose length is an int, so a longer one is refused before
  // the cast could change its size.
  if (n > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  std::string plain(n, '\0');
  // A copy, because the call that sets the tag takes a pointer to non-const bytes.
  std::string tag(sealed.substr(kNonceSize + n));
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  // The tag has to be set before the final step, which compares it. Until that succeeds, the bytes
  // in `plain` are unverified.
  const bool good =
      ctx &&
      EVP_DecryptInit_ex(ctx.get(), EVP_chacha20_poly1305(), nullptr, key.bytes.data(), nonce) ==
          1 &&
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                        nonce + kNonceSize, static_cast<int>(n)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, kTagSize, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &len) ==
          1;
  if (!good) {
    // Decryption may already have filled the buffer by the time the tag proves wrong.
    OPENSSL_cleanse(plain.data(), plain.size());
    return std::nullopt;
  }
  return plain;
}

// Drops the key's error as well; a caller that must tell "no accounts" from "no key" needs
// read_secrets.
SecretMap load_secrets(const SecretStore& store) {
  auto map = read_secrets(store);
  return map ? std::move(*map) : SecretMap{};
}

std::optional<Secret> insert_secret(SecretMap& map, const std::string& uuid, Secret secret) {
  std::optional<Secret> old;
  if (auto it = map.find(uuid); it != map.end()) old = std::move(it->second);
  map[uuid] = std::move(secret);
  return old;
}

// Replaces the whole file without reading it or taking the file lock, so entries absent from `map`
// are gone afterwards.
Status save_secrets(const SecretStore& store, const SecretMap& map) {
  auto key = account_token_key(credential_store(store));
  if (!key) return fail(key.error());
  return write_sealed(store, *key, map);
}

Result<SecretMap> read_secrets(const SecretStore& store) {
  std::optional<TokenKey> key;
  return read_with_key(store, key);
}

// `change` runs with the lock held and the mutex isn't recursive, so it must not call
// update_secrets itself.
Status update_secrets(const SecretStore& store, const std::function<bool(SecretMap&)>& change) {
  std::lock_guard lock(secrets_file_lock());
  std::optional<TokenKey> key;
  auto map = read_with_key(store, key);
  if (!map) return fail(map.error());
  // Leaving before the key lookup means that declining to write never creates a key.
  if (!change(*map)) return ok();
  // Still empty only when there was no sealed file to open, so on a first write the key is created
  // here.
  if (!key) {
    auto got = account_token_key(credential_store(store));
    if (!got) return fail(got.error());
    key = *got;
  }
  return write_sealed(store, *key, *map);
}

}  // namespace quarn
