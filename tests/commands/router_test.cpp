#include "commands/router.hpp"

#include <gtest/gtest.h>

#include <future>

#include "auth/refresh.hpp"
#include "commands/families.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

using json::Value;

// Commands that echo their one decoded argument, one per argument type.
struct TextArgs {
  std::string id;
  static ArgFields<TextArgs> fields() { return {arg("id", &TextArgs::id)}; }
};
struct FlagArgs {
  bool hidden = false;
  static ArgFields<FlagArgs> fields() { return {arg("hidden", &FlagArgs::hidden)}; }
};
struct CountArgs {
  std::uint64_t limit = 0;
  static ArgFields<CountArgs> fields() {
    return {arg("limit", &CountArgs::limit, json::read_usize)};
  }
};
struct Count32Args {
  std::uint32_t major = 0;
  static ArgFields<Count32Args> fields() { return {arg("major", &Count32Args::major)}; }
};
struct ListArgs {
  std::vector<std::string> keys;
  static ArgFields<ListArgs> fields() { return {arg("keys", &ListArgs::keys)}; }
};
struct OptArgs {
  std::optional<std::string> sub;
  static ArgFields<OptArgs> fields() { return {arg("sub", &OptArgs::sub)}; }
};
// A fault of the first member that has one is the one reported.
struct PairArgs {
  std::string id;
  bool hidden = false;
  static ArgFields<PairArgs> fields() {
    return {arg("id", &PairArgs::id), arg("hidden", &PairArgs::hidden)};
  }
};

CommandTable probe_table() {
  CommandTable t;
  t.add("text_cmd", Runs::Sync,
        [](AppState&, const TextArgs& a) -> Result<std::string> { return a.id; });
  t.add("flag_cmd", Runs::Sync,
        [](AppState&, const FlagArgs& a) -> Result<bool> { return a.hidden; });
  t.add("count_cmd", Runs::Sync,
        [](AppState&, const CountArgs& a) -> Result<std::uint64_t> { return a.limit; });
  t.add("count32_cmd", Runs::Sync,
        [](AppState&, const Count32Args& a) -> Result<std::uint32_t> { return a.major; });
  t.add("list_cmd", Runs::Sync,
        [](AppState&, const ListArgs& a) -> Result<std::vector<std::string>> { return a.keys; });
  t.add("opt_cmd", Runs::Sync, [](AppState&, const OptArgs& a) -> Result<std::string> {
    return a.sub.value_or("<none>");
  });
  t.add("pair_cmd", Runs::Sync,
        [](AppState&, const PairArgs& a) -> Result<std::string> { return a.id; });
  t.add("async_cmd", Runs::Async,
        [](AppState&, const TextArgs& a) -> Result<std::string> { return a.id; });
  t.add("fails_cmd", Runs::Sync, [](AppState&, const NoArgs&) -> Result<std::nullptr_t> {
    return fail(no_account_error());
  });
  t.add("throws_cmd", Runs::Async, [](AppState&, const NoArgs&) -> Result<std::nullptr_t> {
    throw std::runtime_error("boom");
  });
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
      {"pair_cmd", R"({"hidden":1})", false,
       "invalid args `id` for command `pair_cmd`: command pair_cmd missing required key id"},
      {"pair_cmd", R"({"id":"x","hidden":1})", false,
       "invalid args `hidden` for command `pair_cmd`: invalid type: integer `1`, expected a "
       "boolean"},
      {"pair_cmd", R"({"id":"x","hidden":false})", true, R"("x")"},
      {"async_cmd", R"({"id":"later"})", true, R"("later")"},
      {"fails_cmd", R"({})", false, "NO_ACCOUNT: Sign in with a Microsoft account first."},
      {"fails_cmd", nullptr, false, "NO_ACCOUNT: Sign in with a Microsoft account first."},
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

// The page's types come from the body's own types: its argument record's
// keys in order, optional where the record may lack them, and its reply.
TEST(Router, TheSignatureIsTheBodysTypes) {
  const auto table = probe_table();
  json::TsSink ts;
  auto described = [&](const char* name) {
    const Command* c = table.find(name);
    std::string out = c->signature.reply(ts) + " <-";
    for (const ArgDecl& a : c->signature.args)
      out += " " + a.key + (a.optional ? "?: " : ": ") + a.ts(ts);
    return out;
  };
  EXPECT_EQ(described("pair_cmd"), "string <- id: string hidden: boolean");
  EXPECT_EQ(described("opt_cmd"), "string <- sub?: string | null");
  EXPECT_EQ(described("list_cmd"), "string[] <- keys: string[]");
  EXPECT_EQ(described("count_cmd"), "number <- limit: number");
  EXPECT_EQ(described("fails_cmd"), "null <-");
}

TEST(Router, ThrowsWhileRunningOrDeliveringBecomeErrorReplies) {
  testing::TestApp app(false);
  CommandTable table;
  for (Runs runs : {Runs::Sync, Runs::Async}) {
    const std::string suffix = runs == Runs::Sync ? "_sync" : "_async";
    table.add("hungry" + suffix, runs,
              [](AppState&, const NoArgs&) -> Result<std::nullptr_t> { throw std::bad_alloc(); });
    table.add("huge" + suffix, runs, [](AppState&, const NoArgs&) -> Result<std::vector<int>> {
      return std::vector<int>{1};
    });
    table.add("odd" + suffix, runs, [](AppState&, const NoArgs&) -> Result<std::vector<int>> {
      return std::vector<int>{2};
    });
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
