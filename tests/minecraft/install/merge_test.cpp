/*
 * Checks how a child version document is laid over its parent, and when a loader's ASM is too old
 * for the game's Java. The merged library list follows the keys from library_key: a child's
 * library displaces the parent's entry of equal key. In the same way, check_asm refuses or passes
 * according to the highest Java release that asm_java_limit gives for the bundled ASM version.
 */
#include "minecraft/install/merge.hpp"

#include <gtest/gtest.h>

namespace quarn {
namespace {

// Dereferences the result unchecked, so the text must be a document that reads.
VersionJson doc(const char* text) {
  return *read_version_json(text);
}

TEST(Merge, LibraryKeys) {
  // The version and the @extension drop out of the key while the classifier stays, so
  // g:a:1.0:x:y@zip becomes g:a:x:y. A natives map marks the key even when it is empty.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"name":"g:a:1.0"})", "g:a"},
      {R"({"name":"g:a:1.0:natives-windows"})", "g:a:natives-windows"},
      {R"({"name":"g:a:1.0:x:y@zip"})", "g:a:x:y"},
      {R"({"name":"g:a:1.0@zip"})", "g:a"},
      {R"({"name":"g:a:2.0","natives":{}})", "g:a#natives"},
      {R"({"name":"g:a"})", "g:a"},
  };
  for (const auto& [text, key] : cases) {
    auto n = json::parse_document(text);
    EXPECT_EQ(library_key(*json::read_as<Library>(*n, json::Road::Text)), key) << text;
  }
}

TEST(Merge, AsmLimits) {
  // A patch number can move the limit: 9.7 stops at 23, 9.7.1 at 24. A suffix or a leading plus is
  // tolerated, and a major number too large to hold gives no limit instead of a wrapped one.
  const std::pair<const char*, std::optional<AsmLimit>> cases[] = {
      {"9.6", AsmLimit{false, 22}},
      {"9.7", AsmLimit{false, 23}},
      {"9.7.1", AsmLimit{false, 24}},
      {"9.8", AsmLimit{false, 25}},
      {"9.9", AsmLimit{false, 26}},
      {"8.0.1", AsmLimit{false, 15}},
      {"9", AsmLimit{false, 16}},
      {"9.4", AsmLimit{false, 20}},
      {"9.5-beta", AsmLimit{false, 21}},
      {"+9.6", AsmLimit{false, 22}},
      {"10.0", AsmLimit{true, 0}},
      {"v9", std::nullopt},
      {"", std::nullopt},
      {"99999999999.1", std::nullopt},
  };
  for (const auto& [text, limit] : cases) EXPECT_EQ(asm_java_limit(text), limit) << text;
}

TEST(Merge, AsmCheckNamesLoaderAndVersions) {
  auto v = doc(
      R"({"id":"x","javaVersion":{"majorVersion":25},"libraries":[{"name":"org.ow2.asm:asm:9.6"}]})");
  auto refused = check_asm(v, "fabric", "0.15.0", "1.22");
  ASSERT_FALSE(refused);
  EXPECT_EQ(
      refused.error().display(),
      "Fabric Loader 0.15.0 can't run Minecraft 1.22 yet: it bundles ASM 9.6, which can't read "
      "Java 25 classes. Pick a newer loader version, use Fabric for this Minecraft version, or "
      "choose an older Minecraft version.");
  // The limit is inclusive: 9.8 reads up to 25, which is what the document asks for.
  v.libraries[0].name = "org.ow2.asm:asm:9.8";
  EXPECT_TRUE(check_asm(v, "fabric", "0.15.0", "1.22"));
  v.java_version->major_version = 24;
  v.libraries[0].name = "org.ow2.asm:asm:9.7";
  // Java 24 is one above the limit of 9.7. The empty loader version leaves two spaces before
  // "can".
  EXPECT_EQ(check_asm(v, "forge", "", "1.21").error().display().substr(0, 20),
            "This mod loader  can");
  v.libraries[0].name = "org.ow2.asm:asm:9.7.1";
  EXPECT_TRUE(check_asm(v, "quilt", "1", "1.21"));
  v.libraries[0].name = "org.ow2.asm:asm:next";
  // With neither a readable ASM version nor a Java version there is nothing to compare, and the
  // check passes.
  v.java_version.reset();
  EXPECT_TRUE(check_asm(v, "quilt", "1", "1.21"));
}

TEST(Merge, ChildOverParent) {
  auto parent = doc(R"({"id":"1.20","type":"release","minecraftArguments":"--a","assets":"5",
    "arguments":{"game":["pg"],"jvm":["pj"]},
    "libraries":[{"name":"g:a:1.0"},{"name":"g:a:1.0:natives-windows"},{"name":"g:n:1","natives":{}},
                 {"name":"g:only:1","rules":[{"action":"allow","os":{"name":"osx"}}]},{"name":"p:p:1"}]})");
  auto child = doc(R"({"id":"fabric-x","type":"snapshot","mainClass":"Knot","inheritsFrom":"1.20",
    "arguments":{"game":["cg"]},"libraries":[{"name":"g:a:2.0"},{"name":"g:n:2"},{"name":"c:c:1"},{"name":"c:c:9"}]})");
  auto m = merge_version_json(child, parent);
  EXPECT_EQ(m.id, "fabric-x");
  EXPECT_FALSE(m.inherits_from);
  EXPECT_EQ(m.main_class, "Knot");
  EXPECT_EQ(m.minecraft_arguments, "--a");
  // The type comes from the parent although the child has its own, unlike mainClass.
  EXPECT_EQ(m.type, "release");
  EXPECT_EQ(m.assets, "5");
  std::vector<std::string> names;
  for (const auto& l : m.libraries) names.push_back(l.name);
  // The child's libraries lead, and the first of two equal keys wins, so c:c:9 goes. g:n:1
  // survives beside g:n:2 because its natives map gives it another key.
  EXPECT_EQ(names, (std::vector<std::string>{"g:a:2.0", "g:n:2", "c:c:1", "g:a:1.0:natives-windows",
                                             "g:n:1", "p:p:1"}));
  ASSERT_TRUE(m.arguments);
  // Game arguments are joined parent first; the child has no jvm list, so the parent's stands
  // alone.
  EXPECT_EQ(m.arguments->game, (std::vector<ArgValue>{"pg", "cg"}));
  EXPECT_EQ(m.arguments->jvm, (std::vector<ArgValue>{"pj"}));
  auto no_args =
      merge_version_json(doc(R"({"id":"c"})"), doc(R"({"id":"p","arguments":{"jvm":["x"]}})"));
  EXPECT_EQ(no_args.arguments->jvm, (std::vector<ArgValue>{"x"}));
}

}  // namespace
}  // namespace quarn
