// ping_server through the headless runner against a loopback server.

#include <gtest/gtest.h>

#include "support/fake_mc_server.hpp"
#include "support/invoke_session.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

using json::Value;
using testing::FakeMcServer;
using testing::InvokeSession;
using testing::TempDir;

TEST(PingServerCommand, RepliesTheStatusOrTheRefusal) {
  // The program's data directory is set to this one, so the run doesn't touch the user's own. It
  // is declared before the session and so outlives it.
  TempDir home;
  FakeMcServer server(testing::McScript{
      .status =
          R"({"description":{"text":"Hi","bold":true},"players":{"online":7,"max":9},)"
          R"("version":{"name":"1.21","protocol":767},"favicon":"data:image/png;base64,AB\nCD"})"});
  InvokeSession session({}, {"XDG_DATA_HOME=" + home.path().string()});

  Value reply =
      session.call(1, "ping_server", {{"address", "localhost:" + std::to_string(server.port())}});
  ASSERT_EQ(reply["ok"], true) << session.raw();
  // Printed as the program wrote it: its key order, the description as received.
  const std::string prefix = R"({"id":1,"ok":true,"value":{"latencyMs":)";
  // The raw line is searched because a parsed value wouldn't prove the key order. The latency
  // differs from run to run, so the text before and after it is matched separately. The line break
  // inside the favicon is gone: AB\nCD becomes ABCD.
  const std::string& raw = session.raw();
  ASSERT_NE(raw.find(prefix), std::string::npos) << raw;
  EXPECT_NE(
      raw.find(R"(,"version":"1.21","protocol":767,"playersOnline":7,"playersMax":9,)"
               R"("motd":{"text":"Hi","bold":true},"favicon":"data:image/png;base64,ABCD"}})"),
      std::string::npos)
      << raw;

  Value refused = session.call(
      2, "ping_server", {{"address", "127.0.0.1:" + std::to_string(testing::unused_tcp_port())}});
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["error"], "The server refused the connection.");
  // A refused ping is an ordinary reply: the same session answers it and still exits with 0.
  EXPECT_EQ(session.finish(), 0);
}

}  // namespace
}  // namespace quarn
