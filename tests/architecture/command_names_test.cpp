// Every command the router registers has a wrapper in the web UI's command
// client (web/src/store/api.ts), and every wrapper a command.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_state.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// The command names the wrappers pass to call() or straight to invoke(), in
// file order.
std::vector<std::string> wrapper_names(const fs::path& api_ts) {
  std::ifstream in(api_ts);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  static const std::regex call(R"(\b(?:call|invoke)(?:<[^(]*>)?\(\s*'([a-z0-9_]+)')");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(s.begin(), s.end(), call); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

TEST(CommandNames, EveryCommandHasAWrapperAndEveryWrapperACommand) {
  const fs::path root = fs::path(__FILE__).parent_path().parent_path().parent_path();
  const auto wrappers = wrapper_names(root / "web/src/store/api.ts");
  ASSERT_GT(wrappers.size(), 40u) << "the wrappers were not found";
  const std::set<std::string> wrapped(wrappers.begin(), wrappers.end());
  EXPECT_EQ(wrapped.size(), wrappers.size()) << "a command has two wrappers";

  testing::TestApp app(false);
  for (const auto& name : app.commands.names()) {
    if (name.starts_with("test_")) continue;  // the test-hooks build's own
    EXPECT_TRUE(wrapped.contains(name)) << name << " has no wrapper in api.ts";
  }
  for (const auto& name : wrappers)
    EXPECT_TRUE(app.commands.find(name)) << name << " is wrapped but no command answers it";
}

}  // namespace
}  // namespace quarn
