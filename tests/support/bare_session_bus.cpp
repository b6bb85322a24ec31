#include "support/bare_session_bus.hpp"

#include <filesystem>
#include <stdexcept>

#include "support/wait_until.hpp"

namespace quarn::testing {

namespace {

// The session bus's own settings without <standard_session_servicedirs/>; the
// address given on the command line takes the place of <listen>.
constexpr const char* kConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

BareSessionBus::BareSessionBus() {
  write_text(dir_ / "bus.conf", kConfig);
  daemon_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"dbus-daemon", "--nofork",
                               "--config-file=" + (dir_ / "bus.conf").string(),
                               "--address=unix:path=" + (dir_ / "bus").string()},
      std::vector<std::string>{}, dir_ / "bus.log");
  // The daemon listens on its socket before it reads from it.
  const std::filesystem::path socket = dir_ / "bus";
  wait_until([&] { return std::filesystem::exists(socket) || daemon_->wait_for({}).has_value(); });
  if (!std::filesystem::exists(socket))
    throw std::runtime_error("dbus-daemon did not start: " + read_text(dir_ / "bus.log"));
}

std::string BareSessionBus::env() const {
  return "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir_ / "bus").string();
}

}  // namespace quarn::testing
