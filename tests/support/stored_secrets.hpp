#pragma once
// Accounts' secrets put in the sealed store before a test, the way the
// program's own writers put them: through the one read-change-write, under
// its lock.

#include "auth/secret_store.hpp"

namespace quarn::testing {

// Replaces every stored secret with `map`.
inline Status store_secrets(const SecretStore& store, SecretMap map) {
  return update_secrets(store, [&map](SecretMap& stored) {
    stored = std::move(map);
    return true;
  });
}

}  // namespace quarn::testing
