#pragma once
// The operating system's password store: one password per (service, user)
// pair. Only the key of the sealed account store lives there.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace quarn {

struct CredentialError {
  enum class Kind {
    NotFound,     // the store answered: there is no such entry
    Unavailable,  // the store could not be asked, or failed to answer
    NoProvider,   // nothing on this desktop keeps passwords
  };
  Kind kind = Kind::Unavailable;
  // The store's own words (empty for NotFound); for NoProvider, a sentence
  // for the player that says what to install.
  std::string message;
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual std::expected<std::string, CredentialError> get(std::string_view service,
                                                          std::string_view user) = 0;
  // Creates the entry or replaces its password; the error is Unavailable.
  virtual std::expected<void, CredentialError> set(std::string_view service, std::string_view user,
                                                   std::string_view password) = 0;
};

// The desktop's own store (the Secret Service on Linux), shared by the process.
std::shared_ptr<CredentialStore> system_credential_store();

}  // namespace quarn
