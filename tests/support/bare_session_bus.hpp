#pragma once
// A session bus of the test's own on which no service can be started: it
// reads no service files, so nothing answers the Secret Service, as on a
// desktop with no keyring installed.

#include <memory>
#include <string>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace quarn::testing {

class BareSessionBus {
 public:
  BareSessionBus();  // throws when the bus does not start

  // "DBUS_SESSION_BUS_ADDRESS=…", for a program's environment.
  std::string env() const;

 private:
  TempDir dir_;
  std::unique_ptr<ChildProcess> daemon_;
};

}  // namespace quarn::testing
