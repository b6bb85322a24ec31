/*
 * Holds passwords in a map keyed by service and user, with one mutex taken by every method, so
 * calls may come from several threads. Two optional messages act as switches that make calls fail
 * on demand; get and set look at them before touching the map.
 */
#include "platform/memory_credentials.hpp"

namespace quarn {

std::expected<std::string, CredentialError> MemoryCredentialStore::get(std::string_view service,
                                                                       std::string_view user) {
  std::lock_guard lock(m_);
  ++calls_;
  if (unavailable_)
    return std::unexpected(CredentialError{CredentialError::Kind::Unavailable, *unavailable_});
  auto it = entries_.find({std::string(service), std::string(user)});
  if (it == entries_.end())
    return std::unexpected(CredentialError{CredentialError::Kind::NotFound, {}});
  return it->second;
}

std::expected<void, CredentialError> MemoryCredentialStore::set(std::string_view service,
                                                                std::string_view user,
                                                                std::string_view password) {
  std::lock_guard lock(m_);
  ++calls_;
  if (unavailable_)
    return std::unexpected(CredentialError{CredentialError::Kind::Unavailable, *unavailable_});
  // Checked after the general outage, so that message wins when both are set; get ignores this
  // one.
  if (refuse_writes_)
    return std::unexpected(CredentialError{CredentialError::Kind::Unavailable, *refuse_writes_});
  // An existing password for the same pair is overwritten.
  entries_[{std::string(service), std::string(user)}] = std::string(password);
  return {};
}

// Passing nullopt ends the outage; the stored entries are kept throughout.
void MemoryCredentialStore::make_unavailable(std::optional<std::string> message) {
  std::lock_guard lock(m_);
  unavailable_ = std::move(message);
}

void MemoryCredentialStore::refuse_writes(std::optional<std::string> message) {
  std::lock_guard lock(m_);
  refuse_writes_ = std::move(message);
}

// Works during an outage as well, isn't counted as a call, and does nothing for an unknown pair.
void MemoryCredentialStore::remove(std::string_view service, std::string_view user) {
  std::lock_guard lock(m_);
  entries_.erase({std::string(service), std::string(user)});
}

std::size_t MemoryCredentialStore::calls() const {
  std::lock_guard lock(m_);
  return calls_;
}

}  // namespace quarn
