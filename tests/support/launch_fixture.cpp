/*
 * Sets up a signed-in runner session against loopback services and gives tests helpers to make
 * instances and read their events. SetUp writes the services' addresses to a file the runner is
 * started with, then signs in through it; the helpers work over that one session. The endpoints
 * file and the game scripts live under home.
 */
#include "support/launch_fixture.hpp"

#include "support/fake_game.hpp"

namespace quarn::testing {

using json::Value;

void LaunchFixture::SetUp() {
  services.answer(kLoginPath, 200, R"({"access_token":"MC-SECRET-TOKEN","expires_in":86400})");
  std::string jar = read_text(fake_game_jar());
  for (const char* v : {"1.20.1", "1.7.10"}) mirror.replace_client(v, jar, "FakeGame");
  Value endpoints = Value::parse(services.endpoints_json());
  // Keys in both sets end up with the mirror's value, as update overwrites.
  endpoints.update(Value::parse(mirror.endpoints_json()));
  write_text(home / "endpoints.json", endpoints.dump());
  std::vector<std::string> env{"XDG_DATA_HOME=" + home.path().string()};
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  session = std::make_unique<InvokeSession>(
      std::vector<std::string>{"--endpoints", (home / "endpoints.json").string(), "--credentials",
                               "memory"},
      env);
  ASSERT_EQ(call("begin_sign_in")["ok"], true);
  // The ok reply only says that sign-in began; the event marks its end, so tests start with a
  // player in place.
  ASSERT_FALSE(session->wait_event("auth://success").is_null()) << session->raw();
}

void LaunchFixture::TearDown() {
  session->finish();
}

Value LaunchFixture::call(const std::string& cmd, const Value& args) {
  // A fresh id for each command matters, since the session looks for replies from its first line
  // and would find an old one.
  return session->call(next_id++, cmd, args);
}

std::string LaunchFixture::instance(const std::string& version,
                                    const std::vector<std::string>& script) {
  auto made = call(
      "create_instance",
      {{"req", {{"name", "Fake " + version}, {"gameVersion", version}, {"loader", "vanilla"}}}});
  EXPECT_EQ(made["ok"], true) << made;
  // The whole created record is sent back with two fields changed, so the rest keeps what the
  // runner filled in.
  Value inst = made["value"];
  inst["javaPath"] = java_executable().string();
  inst["jvmArgs"] = fake_game_script(home / (version + "-script.txt"), script);
  auto updated = call("update_instance", {{"instance", inst}});
  EXPECT_EQ(updated["ok"], true) << updated;
  return inst["id"];
}

std::string LaunchFixture::game_dir(const std::string& id) {
  return call("get_instance", {{"id", id}})["value"]["resolvedGameDir"];
}

Value LaunchFixture::event_for(const std::string& name, const std::string& id) {
  auto line = session->wait_for(
      [&](const Value& l) {
        return l.contains("event") && l["event"] == name &&
               l["payload"].value("instanceId", "") == id;
      },
      std::chrono::seconds(60));
  return line.is_null() ? line : line["payload"];
}

std::vector<std::string> LaunchFixture::logged_texts(const std::string& id) {
  std::vector<std::string> out;
  for (const auto& l : session->lines())
    if (l.contains("event") && l["event"] == "game://log" && l["payload"]["instanceId"] == id)
      for (const auto& line : l["payload"]["lines"]) out.push_back(line["text"]);
  return out;
}

}  // namespace quarn::testing
