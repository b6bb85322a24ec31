#include <gtest/gtest.h>

#include "support/test_state.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::TestApp;
using testing::write_text;

// An opener that always fails, as one without a default handler does.
class FailingOpener : public HeadlessShell {
 public:
  Status open_path(const fs::path&) override { return fail(Error::shell("no handler for it")); }
  Status open_url(std::string_view) override { return fail(Error::shell("no browser")); }
};

TEST(OpenUrl, OnlyLinksBeginningWithHttpsInLowerCase) {
  TestApp app(false);
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/a", true}, {"https://", true},   {"http://example.org", false},
      {"HTTPS://example.org", false},  {"Https://x", false}, {" https://x", false},
      {"file:///etc/passwd", false},   {"", false},
  };
  for (const auto& [url, opens] : cases) {
    app.shell->clear();
    Reply r = app.invoke("open_url", Value{{"url", url}});
    EXPECT_EQ(r.ok, opens) << url << ": " << r.json;
    if (opens) {
      EXPECT_EQ(r.json, "null");
      EXPECT_EQ(app.shell->opened(), std::vector<std::string>{std::string("url:") + url});
    } else {
      EXPECT_EQ(r.json, R"("Only secure (https) links can be opened.")") << url;
      EXPECT_TRUE(app.shell->opened().empty());
    }
  }
}

TEST(OpenPath, ExistenceIsCheckedBeforeTheGuard) {
  TestApp app(false);
  const fs::path inside = app.state->data_dir / "instances";
  fs::create_directories(inside);
  write_text(app.state->data_dir / "notes.txt", "x");
  const fs::path outside = app.dir / "elsewhere";
  fs::create_directories(outside);
  const std::pair<fs::path, std::string> cases[] = {
      {inside, "null"},
      {app.state->data_dir / "notes.txt", "null"},  // a file opens with its default program
      {outside, R"("Quarn only opens its own folders.")"},
      {outside / "gone", R"("That folder doesn't exist anymore.")"},
      {inside / "gone", R"("That folder doesn't exist anymore.")"},
  };
  for (const auto& [path, reply] : cases)
    EXPECT_EQ(app.invoke("open_path", Value{{"path", path.string()}}).json, reply) << path;
  EXPECT_EQ(app.shell->opened(),
            (std::vector<std::string>{"path:" + inside.string(),
                                      "path:" + (app.state->data_dir / "notes.txt").string()}));
}

TEST(OpenPathAndUrl, OpenerFailureCarriesItsText) {
  TestApp app(false);
  app.state->app_handle.shell = std::make_shared<FailingOpener>();
  Reply path = app.invoke("open_path", Value{{"path", app.state->data_dir.string()}});
  EXPECT_EQ(path.json, R"("no handler for it")");
  EXPECT_FALSE(path.ok);
  Reply url = app.invoke("open_url", Value{{"url", "https://x"}});
  EXPECT_EQ(url.json, R"("no browser")");
  EXPECT_FALSE(url.ok);
}

}  // namespace
}  // namespace quarn
