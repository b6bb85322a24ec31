#pragma once
// The sealed store of the accounts' tokens: "accounts.secure" in the app data
// folder holds nonce (12 bytes) ‖ ChaCha20-Poly1305 ciphertext ‖ tag (16),
// sealed under a 32-byte key that lives only in the credential store. The
// map is never held in memory: each user reads the file, changes its copy
// and writes it back whole.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace quarn {

class CredentialStore;

// Where the sealed store lies: its file in the app data folder, and the
// credential store that holds its key (empty: the desktop's own).
struct SecretStore {
  const std::filesystem::path& data_dir;
  const std::shared_ptr<CredentialStore>& credentials;
};

struct Secret {
  std::string msa_refresh;         // the Microsoft refresh token
  std::string mc_token;            // the game-services access token
  std::int64_t mc_expires_at = 0;  // ms since the Unix epoch
  std::string xuid;                // may be empty
  bool operator==(const Secret&) const = default;
};

// Account uuid → its secret.
using SecretMap = std::map<std::string, Secret>;

// Where the key lives in the credential store.
inline constexpr std::string_view kKeyService = "app.quarn.launcher";
inline constexpr std::string_view kKeyUser = "account-token-key";

// The key bytes, wiped when dropped.
class TokenKey {
 public:
  std::array<unsigned char, 32> bytes{};
  TokenKey() = default;
  TokenKey(const TokenKey&) = default;
  TokenKey& operator=(const TokenKey&) = default;
  ~TokenKey();
};

// The store's credential store (the desktop's own unless it names one).
CredentialStore& credential_store(const SecretStore& store);

// Fails only when nothing on the desktop can keep the key, with the store's
// sentence of what to install; asks the store without creating anything.
Status key_keeper_present(CredentialStore& store);

// Reads the key, creating and storing a new one on the very first use. Asks
// the store on every call; creation is serialised within the process.
Result<TokenKey> account_token_key(CredentialStore& store);

// Whatever goes wrong (missing, damaged, foreign file, no key): an empty map.
SecretMap load_secrets(const SecretStore& store);
// Puts the secret under `uuid`, handing back the one it replaced.
std::optional<Secret> insert_secret(SecretMap& map, const std::string& uuid, Secret secret);
// Seals the map under a fresh nonce and writes it through write_atomic.
Status save_secrets(const SecretStore& store, const SecretMap& map);

// The read-change-write every writer uses: under one process-wide lock, with
// the key asked for once. `change` returns whether to write. When a sealed
// file exists but the key can't be had, nothing is changed or written and
// the key's error is returned, so a passing fault of the credential store
// never replaces the other accounts' secrets.
Status update_secrets(const SecretStore& store, const std::function<bool(SecretMap&)>& change);

// The map as update_secrets reads it: an error only when a sealed file exists
// and the key can't be had; any other problem gives an empty map.
Result<SecretMap> read_secrets(const SecretStore& store);

// The pieces, for tests and tools.
std::string secrets_plain_text(const SecretMap& map);
Result<SecretMap> parse_secrets(std::string_view plain);
// nonce ‖ ciphertext ‖ tag, or "Encryption failed".
Result<std::string> seal(const TokenKey& key, std::string_view plain);
std::optional<std::string> unseal(const TokenKey& key, std::string_view sealed);

std::filesystem::path secrets_file(const std::filesystem::path& data_dir);

}  // namespace quarn
