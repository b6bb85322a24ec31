/*
 * Checks the bridge that takes a JSON message from the page, runs the call it names and answers
 * with an envelope: ok with a value, or an error text. A name is looked up in the command table,
 * or goes to the shell if it starts with shell:. The BridgeTest fixture joins a small table, a
 * test shell that records what it is asked, and the app state. Its ask waits for the answer, so
 * commands marked Sync and Async are tested alike.
 */
#include "ui/bridge.hpp"

#include <gtest/gtest.h>

#include <future>

#include "support/raw_http_server.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

using testing::TestApp;

// A reply whose keys are not in byte order, which the envelope keeps.
struct Ordered {
  int b = 1;
  // The empty element shows that a value left unset is written as null in the list and not
  // dropped.
  std::vector<std::optional<bool>> a{true, std::nullopt};
};

// The one list behind both the JSON text and the TypeScript type below, so the two can't drift
// apart. The order of its entries is the order of the keys in the output. Being static, it
// outlives the references handed out.
const std::vector<json::Field<Ordered>>& ordered_fields() {
  static const std::vector<json::Field<Ordered>> fields{json::field("b", &Ordered::b),
                                                        json::field("a", &Ordered::a)};
  return fields;
}

void write_node(json::Writer& w, const Ordered& v) {
  json::write_record(w, v, ordered_fields());
}

// Only the type is passed, as describing a record needs no value of it.
std::string ts_node(json::TsSink& ts, std::type_identity<Ordered>) {
  return json::ts_record(ts, "Ordered", ordered_fields());
}

// v has no default here, so a call without it is refused before the command runs.
struct LaterArgs {
  std::string v;
  static ArgFields<LaterArgs> fields() { return {arg("v", &LaterArgs::v)}; }
};

// One command of each kind the envelope tests need: a sync one returning a record, an async one
// echoing its argument, and one that fails.
CommandTable sample_table() {
  CommandTable t;
  t.add("ordered", Runs::Sync,
        [](AppState&, const NoArgs&) -> Result<Ordered> { return Ordered{}; });
  t.add("later", Runs::Async,
        [](AppState&, const LaterArgs& args) -> Result<std::string> { return args.v; });
  t.add("refuse", Runs::Sync, [](AppState&, const NoArgs&) -> Result<std::nullptr_t> {
    return fail(Error::msg("NO_ACCOUNT: Sign in first."));
  });
  return t;
}

// The order of the members matters: the bridge is built from the table and the shell, so both must
// be there first, and they also outlast it when the fixture is torn down.
struct BridgeTest : ::testing::Test {
  TestApp app;
  CommandTable table = sample_table();
  Bridge bridge{table, *app.shell};
  BridgeTest() { bridge.set_state(app.state); }

  std::string ask(std::string_view message) {
    // Shared with the callback, so the promise lives until both sides are done with it, whichever
    // thread the answer comes from.
    auto done = std::make_shared<std::promise<std::string>>();
    auto answer = done->get_future();
    bridge.handle(message, [done](std::string e) { done->set_value(std::move(e)); });
    // Blocks until the answer is in; a message left without one would hang the test here.
    return answer.get();
  }
};

TEST_F(BridgeTest, CommandsAnswerWithTheirJsonTextOrTheErrorText) {
  // Leaving out args is the same as passing an empty object. An unknown shell operation gets the
  // same wording as an unknown command, with its prefix kept.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"cmd":"ordered","args":{}})", R"({"ok":true,"value":{"b":1,"a":[true,null]}})"},
      {R"({"cmd":"ordered"})", R"({"ok":true,"value":{"b":1,"a":[true,null]}})"},
      {R"({"cmd":"later","args":{"v":"x"}})", R"({"ok":true,"value":"x"})"},
      {R"({"cmd":"later","args":{}})",
       R"({"ok":false,"error":"invalid args `v` for command `later`: command later missing required key v"})"},
      {R"({"cmd":"refuse","args":{}})", R"({"ok":false,"error":"NO_ACCOUNT: Sign in first."})"},
      {R"({"cmd":"nope","args":{}})", R"({"ok":false,"error":"Command nope not found"})"},
      {R"({"cmd":"shell:nope"})", R"({"ok":false,"error":"Command shell:nope not found"})"},
  };
  for (const auto& [message, envelope] : cases) EXPECT_EQ(ask(message), envelope) << message;
}

TEST_F(BridgeTest, AMessageThatIsNoCallIsRefused) {
  // Empty text, a list, a name that isn't text, args that aren't an object, and JSON cut short.
  // Just the start of the error is compared, as the rest depends on what was wrong.
  for (const char* bad :
       {"", "[]", "{\"cmd\":3}", "{\"cmd\":\"ordered\",\"args\":[]}", "{\"cmd\":"})
    EXPECT_TRUE(ask(bad).starts_with("{\"ok\":false,\"error\":\"invalid message: ")) << bad;
}

TEST_F(BridgeTest, BeforeTheSetupStepCommandsFindNoState) {
  // A second bridge, because the fixture has already given its own the state. The command ordered
  // makes no use of the state and is still refused, so the check comes before the command runs.
  // ask can't be used here, since it goes to the fixture's bridge.
  Bridge early{table, *app.shell};
  auto done = std::make_shared<std::promise<std::string>>();
  early.handle(R"({"cmd":"ordered"})", [done](std::string e) { done->set_value(std::move(e)); });
  EXPECT_EQ(done->get_future().get(),
            "{\"ok\":false,\"error\":\"state not managed for field `state` on command `ordered`. "
            "You must call `.manage()` before using this command\"}");
}

TEST_F(BridgeTest, WindowOperationsGoToTheShell) {
  EXPECT_EQ(ask(R"({"cmd":"shell:window_minimize"})"), R"({"ok":true,"value":null})");
  EXPECT_EQ(ask(R"({"cmd":"shell:window_toggle_maximize"})"), R"({"ok":true,"value":null})");
  EXPECT_EQ(ask(R"({"cmd":"shell:window_start_dragging"})"), R"({"ok":true,"value":null})");
  EXPECT_EQ(ask(R"({"cmd":"shell:window_close"})"), R"({"ok":true,"value":null})");
  EXPECT_EQ(ask(R"({"cmd":"shell:window_is_maximized"})"), R"({"ok":true,"value":false})");
  EXPECT_EQ(ask(R"({"cmd":"shell:app_version"})"), R"({"ok":true,"value":"0.1.9"})");
  EXPECT_EQ(ask(R"({"cmd":"shell:webview_set_zoom","args":{"factor":1.25}})"),
            R"({"ok":true,"value":null})");
  EXPECT_EQ(ask(R"({"cmd":"shell:webview_set_zoom","args":{"factor":0}})"),
            R"({"ok":false,"error":"invalid zoom: `factor` must be above 0"})");
  // The two questions, is_maximized and app_version, leave no entry, and neither does the refused
  // zoom of 0.
  EXPECT_EQ(app.shell->window_ops(),
            (std::vector<std::string>{"minimize", "toggle_maximize", "start_dragging", "close",
                                      "zoom:1.25"}));
}

TEST_F(BridgeTest, DialogsAnswerWithTheChosenPaths) {
  const char* open_many =
      R"({"cmd":"shell:dialog_open","args":{"options":{"multiple":true,"title":"Add files",)"
      R"("filters":[{"name":"Mods","extensions":["jar"]}]}}})";
  // The shell has no answer set yet, which the page sees as null.
  EXPECT_EQ(ask(open_many), R"({"ok":true,"value":null})");  // cancelled
  ASSERT_EQ(app.shell->dialogs().size(), 1u);
  const FileDialogOptions seen = app.shell->dialogs()[0];
  EXPECT_TRUE(seen.multiple);
  EXPECT_EQ(seen.title, "Add files");
  ASSERT_EQ(seen.filters.size(), 1u);
  EXPECT_EQ(seen.filters[0].extensions, std::vector<std::string>{"jar"});

  app.shell->set_dialog_answer(std::vector<std::filesystem::path>{"/a/x.jar", "/a/y.jar"});
  EXPECT_EQ(ask(open_many), R"({"ok":true,"value":["/a/x.jar","/a/y.jar"]})");
  // The shell still holds two paths, but without multiple the reply is the first one as plain
  // text, not a list of one. The save dialog answers in the same way.
  EXPECT_EQ(ask(R"({"cmd":"shell:dialog_open","args":{"options":{"directory":true}}})"),
            R"({"ok":true,"value":"/a/x.jar"})");
  EXPECT_EQ(ask(R"({"cmd":"shell:dialog_save","args":{"options":{"defaultPath":"/a/p.mrpack"}}})"),
            R"({"ok":true,"value":"/a/x.jar"})");
  EXPECT_EQ(app.shell->dialogs().back().default_path, std::filesystem::path("/a/p.mrpack"));
  // A filter with a name but no extensions is refused with a text saying what it needs.
  EXPECT_EQ(
      ask(R"({"cmd":"shell:dialog_open","args":{"options":{"filters":[{"name":"x"}]}}})"),
      R"({"ok":false,"error":"invalid dialog options: a filter needs a `name` and a list of `extensions`"})");
}

// The page's two updater operations: the check hands back an offer by its
// handle alone; an install names a handle the check gave.
TEST_F(BridgeTest, TheUpdaterOperationsCheckTheFeedAndInstallByHandle) {
  testing::RawHttpServer feed([](const testing::RawRequest& r) {
    if (r.target != "/quarn/updates/latest.json") return testing::RawReply::text(404, "");
    return testing::RawReply::with_body(
        R"({"version":"0.2.0","notes":"Faster","platforms":{"linux-x86_64":)"
        R"({"url":"https://u.test/q","signature":"c2ln"}}})");
  });
  // The bridge reads the address through the state it already holds, so setting it now still
  // counts, as long as it is done before the check.
  app.state->endpoints.updates = *parse_endpoint(feed.url(""));
  // The first offer gets handle 1, and a feed without a date gives null. Inside rawJson the keys
  // come out sorted, notes before version and signature before url, although the feed wrote them
  // the other way round.
  EXPECT_EQ(
      ask(R"({"cmd":"shell:updater_check","args":{"timeoutMs":20000}})"),
      R"({"ok":true,"value":{"handle":1,"currentVersion":"0.1.9","version":"0.2.0",)"
      R"("date":null,"body":"Faster","rawJson":{"notes":"Faster","platforms":)"
      R"({"linux-x86_64":{"signature":"c2ln","url":"https://u.test/q"}},"version":"0.2.0"}}})");
  // No offer with the handle 7 was ever given out.
  EXPECT_EQ(ask(R"({"cmd":"shell:updater_install","args":{"handle":7}})"),
            R"({"ok":false,"error":"That update isn't known any more. Check for updates again."})");
  // Handle 1 exists by now, but as text it is refused: the type is checked, not converted.
  EXPECT_EQ(ask(R"({"cmd":"shell:updater_install","args":{"handle":"1"}})"),
            R"({"ok":false,"error":"invalid update: `handle` must be a whole number"})");
}

}  // namespace
}  // namespace quarn
