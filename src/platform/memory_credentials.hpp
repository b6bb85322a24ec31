#pragma once
// A credential store that lives in memory for the life of the process: for
// tests and for runs that must not touch the desktop's store.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/credentials.hpp"

namespace quarn {

class MemoryCredentialStore : public CredentialStore {
 public:
  std::expected<std::string, CredentialError> get(std::string_view service,
                                                  std::string_view user) override;
  std::expected<void, CredentialError> set(std::string_view service, std::string_view user,
                                           std::string_view password) override;

  // Every call fails as Unavailable with this message until cleared.
  void make_unavailable(std::optional<std::string> message);
  // Every set() fails with this message until cleared.
  void refuse_writes(std::optional<std::string> message);
  void remove(std::string_view service, std::string_view user);
  // get() and set() calls so far, failed ones included.
  std::size_t calls() const;

 private:
  mutable std::mutex m_;
  std::map<std::pair<std::string, std::string>, std::string> entries_;
  std::optional<std::string> unavailable_;
  std::optional<std::string> refuse_writes_;
  std::size_t calls_ = 0;
};

}  // namespace quarn
