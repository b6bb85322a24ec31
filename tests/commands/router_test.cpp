#include "commands/router.hpp"

#include <gtest/gtest.h>

#include <future>

#include "commands/families.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

using json::Value;

// A table of commands that echo their decoded arguments, one per argument type.
CommandTable probe_table() {
  CommandTable t;
  auto echo = [](auto decode) {
    return [decode](AppState&, const Args& a) -> Result<std::string> {
      auto v = decode(a);
      if (!v) return fail(v.error());
      return Value(*v).dump();
    };
  };
  t.add("text_cmd", Runs::Sync, echo([](const Args& a) { return a.text("id"); }));
  t.add("flag_cmd", Runs::Sync, echo([](const Args& a) { return a.flag("hidden"); }));
  t.add("count_cmd", Runs::Sync, echo([](const Args& a) { return a.count("limit"); }));
  t.add("count32_cmd", Runs::Sync, echo([](const Args& a) { return a.count32("major"); }));
  t.add("list_cmd", Runs::Sync, echo([](const Args& a) { return a.texts("keys"); }));
  t.add("opt_cmd", Runs::Sync, [](AppState&, const Args& a) -> Result<std::string> {
    auto v = a.opt_text("sub");
    if (!v) return fail(v.error());
    return *v ? Value(**v).dump() : "\"<none>\"";
  });
  t.add("async_cmd", Runs::Async, echo([](const Args& a) { return a.text("id"); }));
  t.add("fails_cmd", Runs::Sync, [](AppState&, const Args&) -> Result<std::string> {
    return fail(Error::msg("NO_ACCOUNT: Sign in with a Microsoft account first."));
  });
  t.add("throws_cmd", Runs::Async,
        [](AppState&, const Args&) -> Result<std::string> { throw std::runtime_error("boom"); });
  return t;
}

Reply call(const CommandTable& table, const std::shared_ptr<AppState>& state, std::string name,
           std::optional<Value> args) {
  auto done = std::make_shared<std::promise<Reply>>();
  auto f = done->get_future();
  Call c;
  c.name = std::move(name);
  c.args = std::move(args);
  c.reply = [done](Reply r) { done->set_value(std::move(r)); };
  dispatch(table, state, std::move(c));
  return f.get();
}

std::string error_of(const Reply& r) {
  EXPECT_FALSE(r.ok);
  return Value::parse(r.json).get<std::string>();
}

TEST(Router, DecodesArgumentsByDeclaredType) {
  testing::TestApp app(false);
  const auto table = probe_table();
  struct Case {
    const char* cmd;
    const char* args;  // nullptr: a bytes body
    bool ok;
    const char* expect;  // reply JSON when ok, error text otherwise
  } cases[] = {
      {"text_cmd", R"({"id":"x","extra":5})", true, R"("x")"},
      {"text_cmd", R"({})", false,
       "invalid args `id` for command `text_cmd`: command text_cmd missing required key id"},
      {"text_cmd", R"([1])", false,
       "invalid args `id` for command `text_cmd`: command text_cmd missing required key id"},
      {"text_cmd", R"({"id":null})", false,
       "invalid args `id` for command `text_cmd`: invalid type: null, expected a string"},
      {"text_cmd", nullptr, false,
       "invalid args `id` for command `text_cmd`: command text_cmd expected a value for key id but "
       "the IPC call used a bytes payload"},
      {"flag_cmd", R"({"hidden":"true"})", false,
       "invalid args `hidden` for command `flag_cmd`: invalid type: string \"true\", expected a "
       "boolean"},
      {"flag_cmd", R"({"hidden":true})", true, "true"},
      {"count_cmd", R"({"limit":5})", true, "5"},
      {"count_cmd", R"({"limit":5.0})", false,
       "invalid args `limit` for command `count_cmd`: invalid type: floating point `5.0`, expected "
       "usize"},
      {"count_cmd", R"({"limit":-1})", false,
       "invalid args `limit` for command `count_cmd`: invalid value: integer `-1`, expected usize"},
      {"count32_cmd", R"({"major":4294967296})", false,
       "invalid args `major` for command `count32_cmd`: invalid value: integer `4294967296`, "
       "expected u32"},
      {"count32_cmd", R"({"major":17})", true, "17"},
      {"list_cmd", R"({"keys":["a","b"]})", true, R"(["a","b"])"},
      {"list_cmd", R"({"keys":"a"})", false,
       "invalid args `keys` for command `list_cmd`: invalid type: string \"a\", expected a "
       "sequence"},
      {"opt_cmd", R"({})", true, R"("<none>")"},
      {"opt_cmd", R"({"sub":null})", true, R"("<none>")"},
      {"opt_cmd", R"({"sub":"logs"})", true, R"("logs")"},
      {"async_cmd", R"({"id":"later"})", true, R"("later")"},
      {"fails_cmd", R"({})", false, "NO_ACCOUNT: Sign in with a Microsoft account first."},
  };
  for (const auto& c : cases) {
    std::optional<Value> args;
    if (c.args) args = Value::parse(c.args);
    Reply r = call(table, app.state, c.cmd, args);
    EXPECT_EQ(r.ok, c.ok) << c.cmd << " " << (c.args ? c.args : "<bytes>") << " → " << r.json;
    if (c.ok) {
      EXPECT_EQ(r.json, c.expect) << c.cmd;
    } else if (!r.ok) {
      EXPECT_EQ(error_of(r), c.expect) << c.cmd;
    }
  }
}

TEST(Router, UnknownNamesAreNotFound) {
  testing::TestApp app(false);
  for (const char* name :
       {"Get_settings", "get_settings ", "get_settingss", "twentyone_bytes_name_"}) {
    Reply r = call(app.commands, app.state, name, Value::object());
    EXPECT_EQ(error_of(r), std::string("Command ") + name + " not found");
  }
}

TEST(Router, MissingStateAndThrowingBodiesStillReply) {
  const auto table = probe_table();
  Reply r = call(table, nullptr, "text_cmd", Value::parse(R"({"id":"x"})"));
  EXPECT_EQ(error_of(r),
            "state not managed for field `state` on command `text_cmd`. You must call `.manage()` "
            "before using this command");
  testing::TestApp app(false);
  Reply t = call(table, app.state, "throws_cmd", Value::object());
  EXPECT_EQ(error_of(t), "Unexpected failure: boom");
}

#ifdef QUARN_TEST_HOOKS
// The suites prove the signatures the page's types are made from: a body
// that reads a key its command does not declare stops the test-hooks build.
TEST(RouterDeathTest, ABodyReadingAnUndeclaredKeyStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::TestApp app(false);
  CommandTable table;
  auto reads = [](const char* key) {
    return [key](AppState&, const Args& a) -> Result<std::string> {
      auto v = TRY(a.opt_text(key));
      return Value(v.value_or("")).dump();
    };
  };
  const Signature takes_id{returns<std::string>(), {arg<std::optional<std::string>>("id")}};
  table.add("declared", Runs::Sync, reads("id"), takes_id);
  table.add("undeclared", Runs::Sync, reads("sub"), takes_id);
  EXPECT_TRUE(call(table, app.state, "declared", Value::parse(R"({"id":"x"})")).ok);
  EXPECT_DEATH(call(table, app.state, "undeclared", Value::object()),
               "command undeclared reads `sub`, which its signature does not declare");
}
#endif

TEST(Router, ThrowsWhileRunningOrDeliveringBecomeErrorReplies) {
  testing::TestApp app(false);
  CommandTable table;
  for (Runs runs : {Runs::Sync, Runs::Async}) {
    const std::string suffix = runs == Runs::Sync ? "_sync" : "_async";
    table.add("hungry" + suffix, runs,
              [](AppState&, const Args&) -> Result<std::string> { throw std::bad_alloc(); });
    table.add("huge" + suffix, runs,
              [](AppState&, const Args&) -> Result<std::string> { return std::string("[1]"); });
    table.add("odd" + suffix, runs,
              [](AppState&, const Args&) -> Result<std::string> { return std::string("[2]"); });
  }
  const char* memory = "\"There was not enough memory to finish that.\"";
  struct Case {
    const char* cmd;
    const char* throws_on;  // the delivered reply whose delivery throws; nullptr: none
    bool bad_alloc;
    const char* expect;  // the reply finally delivered
  } cases[] = {
      {"hungry", nullptr, true, memory},
      {"huge", "[1]", true, memory},
      {"odd", "[2]", false, "\"Unexpected failure.\""},
  };
  for (const auto& c : cases)
    for (const char* suffix : {"_sync", "_async"}) {
      const std::string name = c.cmd + std::string(suffix);
      auto done = std::make_shared<std::promise<Reply>>();
      auto f = done->get_future();
      Call call;
      call.name = name;
      call.reply = [done, c](Reply r) {
        if (c.throws_on && r.json == c.throws_on) {
          if (c.bad_alloc) throw std::bad_alloc();
          throw std::runtime_error("delivery failed");
        }
        done->set_value(std::move(r));
      };
      EXPECT_NO_THROW(dispatch(table, app.state, std::move(call))) << name;
      ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready) << name;
      Reply r = f.get();
      EXPECT_FALSE(r.ok) << name;
      EXPECT_EQ(r.json, c.expect) << name;
    }
}

TEST(Router, ErrorsBecomeTheirDisplayText) {
  EXPECT_EQ(error_to_invoke_error(Error::cancelled()).json, "\"Cancelled\"");
  EXPECT_EQ(error_to_invoke_error(Error::io("denied")).json, "\"File error: denied\"");
  EXPECT_EQ(error_to_invoke_error(Error::msg("say \"hi\"")).json, R"("say \"hi\"")");
}

}  // namespace
}  // namespace quarn
