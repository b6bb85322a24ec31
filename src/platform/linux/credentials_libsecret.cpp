// The Secret Service (GNOME Keyring, KWallet...) through libsecret.

#include <libsecret/secret.h>

#include <mutex>
#include <string>

#include "platform/credentials.hpp"

namespace quarn {

namespace {

// Attribute names and the schema name are fixed, so that every build of the
// program (and `secret-tool lookup service … username …`) finds the entry.
const SecretSchema* schema() {
  // DONT_MATCH_NAME makes lookups compare the attributes alone, so an entry saved under another
  // schema name is found too. The null name ends the attribute list.
  static const SecretSchema s = {"app.quarn.launcher.Credential",
                                 SECRET_SCHEMA_DONT_MATCH_NAME,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

constexpr const char* kNoProviderText =
    "Quarn keeps the key to your sign-in in the desktop's keyring (the Secret Service), and no "
    "keyring answers on this desktop. Install one, such as GNOME Keyring (the gnome-keyring "
    "package), or start KWallet or KeePassXC with its Secret Service on, then try again.";

// Takes over `error` and frees it, so callers must not touch it afterwards. Null is allowed and
// gives "unknown error".
CredentialError unavailable(GError* error) {
  CredentialError e{CredentialError::Kind::Unavailable, error ? error->message : "unknown error"};
  // The session bus answered that no program provides the service, nor can
  // one be started for it.
  if (error && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN))
    e = {CredentialError::Kind::NoProvider, kNoProviderText};
  if (error) g_error_free(error);
  return e;
}

// Each call blocks until the keyring answers, which can include waiting for the user to unlock it,
// and holds the mutex all that time. Other threads using the store wait as well, so calls don't
// belong on a thread that must stay responsive.
class SecretServiceStore : public CredentialStore {
 public:
  std::expected<std::string, CredentialError> get(std::string_view service,
                                                  std::string_view user) override {
    // libsecret wants null-terminated strings, which a string_view doesn't promise.
    const std::string s(service), u(user);
    std::lock_guard lock(m_);
    GError* error = nullptr;
    // The attributes are passed as name and value pairs, and the last nullptr ends them. Leaving
    // it out would make libsecret read past the arguments.
    gchar* password = secret_password_lookup_sync(schema(), nullptr, &error, "service", s.c_str(),
                                                  "username", u.c_str(), nullptr);
    // The lookup returns null both on failure and when nothing matches. Only `error` tells them
    // apart, so it is checked before a null is taken as NotFound.
    if (error) {
      if (password) secret_password_free(password);
      return std::unexpected(unavailable(error));
    }
    if (!password) return std::unexpected(CredentialError{CredentialError::Kind::NotFound, {}});
    std::string out(password);
    secret_password_free(password);  // wipes the copy libsecret held
    return out;
  }

  std::expected<void, CredentialError> set(std::string_view service, std::string_view user,
                                           std::string_view password) override {
    const std::string s(service), u(user), p(password);
    // The label is what keyring programs show, such as "Quarn (login, ann)" for service "login"
    // and user "ann"; lookups don't use it.
    const std::string label = "Quarn (" + s + ", " + u + ")";
    std::lock_guard lock(m_);
    GError* error = nullptr;
    // An entry in the default collection with the same service and username is updated, so setting
    // twice leaves one entry with the newer password.
    const gboolean stored = secret_password_store_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), p.c_str(), nullptr, &error, "service",
        s.c_str(), "username", u.c_str(), nullptr);
    if (!stored || error) return std::unexpected(unavailable(error));
    return {};
  }

 private:
  std::mutex m_;  // one D-Bus conversation at a time
};

}  // namespace

std::shared_ptr<CredentialStore> system_credential_store() {
  // One store for the whole process, so that its mutex covers every caller that gets it here; the
  // static is initialised once, even with several threads calling.
  static const std::shared_ptr<CredentialStore> store = std::make_shared<SecretServiceStore>();
  return store;
}

}  // namespace quarn
