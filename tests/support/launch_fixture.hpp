#pragma once
// Whole launches through quarn-invoke: a signed-in player (Steve, whose game
// token is "MC-SECRET-TOKEN"), the loopback game mirror and sign-in services,
// and the fake game as the client of versions 1.20.1 and 1.7.10. A test
// makes instances that run the fake game with a script of its own.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/game_mirror.hpp"
#include "support/invoke_session.hpp"
#include "support/sign_in_services.hpp"
#include "support/temp_dir.hpp"

namespace quarn::testing {

class LaunchFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  json::Value call(const std::string& cmd, const json::Value& args = json::Value::object());

  // A new instance of `version` that runs the fake game with `script`.
  std::string instance(const std::string& version, const std::vector<std::string>& script);
  std::string game_dir(const std::string& id);

  // The first event of that name for this instance; null after a minute
  // without it.
  json::Value event_for(const std::string& name, const std::string& id);
  // Every line text of the instance's "game://log" events so far.
  std::vector<std::string> logged_texts(const std::string& id);

  // Laid over the runner's environment (a desktop's DISPLAY, say); set
  // before SetUp runs.
  std::vector<std::string> extra_env;
  SignInServices services;
  GameMirror mirror;
  TempDir home;
  std::unique_ptr<InvokeSession> session;
  int next_id = 1;
};

}  // namespace quarn::testing
