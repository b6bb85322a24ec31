/*
 * Checks two steps on the way from a version document to a command line: filling `${name}`
 * placeholders, and flattening an argument list whose entries are plain strings or values behind
 * rules. The second test reads its list from JSON, so the reader's handling of both shapes is
 * covered too.
 */
#include "minecraft/install/arguments.hpp"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(Arguments, Substitution) {
  // The value of `loop` is itself a placeholder; its case shows that inserted text is not scanned
  // again.
  LaunchVariables vars{{"version_name", "1.21"}, {"loop", "${version_name}"}};
  const std::pair<const char*, const char*> cases[] = {
      {"--version ${version_name}", "--version 1.21"},
      {"${version_name}${version_name}", "1.211.21"},
      {"-Dx=${nope}", "-Dx=${nope}"},
      {"${}", "${}"},
      {"a${version_name", "a${version_name"},
      {"${a${b}}", "${a${b}}"},
      {"$${version_name}", "$1.21"},
      {"${loop}", "${version_name}"},
      {"$ { }", "$ { }"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(substitute_placeholders(in, vars), out) << in;
}

TEST(Arguments, ExpansionFollowsRules) {
  auto v = read_version_json(R"({"id":"a","arguments":{"game":[
    "--n","${version_name}",
    {"rules":[{"action":"allow","features":{"has_custom_resolution":true}}],"value":["--w","${version_name}"]},
    {"rules":[],"value":""},
    {"rules":[{"action":"allow","os":{"name":"linux"}}],"value":"here"}]}})");
  ASSERT_TRUE(v);
  LaunchVariables vars{{"version_name", "1.21"}};
  // An empty argument is kept, and `here` depends on running under Linux.
  EXPECT_EQ(expand_arguments(v->arguments->game, {}, vars),
            (std::vector<std::string>{"--n", "1.21", "", "here"}));
  FeatureFlags f;
  f.has_custom_resolution = true;
  EXPECT_EQ(expand_arguments(v->arguments->game, f, vars),
            (std::vector<std::string>{"--n", "1.21", "--w", "1.21", "", "here"}));
}

}  // namespace
}  // namespace quarn
