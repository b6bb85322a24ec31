/*
 * Checks how installed Javas are found and questioned, with small shell scripts standing in for
 * bin/java. A version comes either from a home's release file or from running its executable and
 * reading the properties it prints. The search test lays out managed runtimes, system roots,
 * JAVA_HOME and a PATH list that overlap, and expects one ordered list without repeats. The probe
 * tests cover programs that hang, print without end or print more than is kept.
 */
#include "java/discovery.hpp"

#include <gtest/gtest.h>

#include "java/runtime_folders.hpp"
#include "platform/probe_process.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_text;

// The probe starts the file as a program, so it needs both the interpreter line and the execute
// permission, which is added once the file exists.
void write_script(const fs::path& file, const std::string& body) {
  write_text(file, "#!/bin/sh\n" + body);
  fs::permissions(file, fs::perms::owner_all, fs::perm_options::add);
}

// A Java home whose bin/java answers the probe with `version`.
void probing_home(const fs::path& home, const std::string& version) {
  // The answer goes to the error stream. The second line's key begins with java.version as well,
  // so a reader that matched only the start of a key could take the wrong value.
  write_script(home / "bin/java", "echo '    java.version = " + version +
                                      "' >&2\necho '    java.version.date = x' >&2\n"
                                      "echo 'java.vendor = V' >&2\n");
}

TEST(JavaDiscovery, MajorVersions) {
  // A leading 1 means that the second number is the major version: 1.8.0_392 gives 8, while 17+35
  // gives 17. Zero stands for unreadable text, and it is also the answer for 99999999999, which
  // does not fit in 32 bits and must not wrap round to some other number.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"1.8.0_392", 8}, {"1.8", 8},         {"17.0.9", 17}, {"21", 21},
      {"21-ea", 21},    {"17+35", 17},      {"1", 0},       {"1.", 0},
      {"", 0},          {"abc", 0},         {"1.x", 0},     {"+17", 0},
      {"0.9", 0},       {"99999999999", 0},
  };
  for (const auto& [text, major] : cases) EXPECT_EQ(java_major(text), major) << text;
}

TEST(JavaDiscovery, PropertiesAndReleaseFiles) {
  // The date comes first, so matching by prefix would return 2024. The value also loses its
  // trailing space and carriage return. A key with nothing after the equals sign is found and
  // empty, which differs from a key that is absent.
  std::string text = "  java.version.date = 2024\n java.version = 17.0.9 \r\njava.vendor=\n";
  EXPECT_EQ(find_property(text, "java.version"), "17.0.9");
  EXPECT_EQ(find_property(text, "java.vendor"), "");
  EXPECT_FALSE(find_property(text, "os.arch"));

  TempDir dir;
  // An empty version still makes a valid answer, since the key is there; without the key, as
  // further down, there is none. Quotes and the spaces around the equals sign are dropped.
  write_text(dir / "release", "JAVA_VERSION=\"\"\nOS_ARCH = \"x86_64\"\n");
  auto info = read_release_file(dir.path());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->version, "");
  EXPECT_EQ(info->vendor, "Unknown");
  EXPECT_EQ(info->arch, "x86_64");
  write_text(dir / "release", "IMPLEMENTOR=\"X\"\n");
  EXPECT_FALSE(read_release_file(dir.path()));
}

TEST(JavaDiscovery, FindsEachJavaOnceInOrder) {
  TempDir dir;
  fs::path runtimes = dir / "runtimes", roots = dir / "jvm";
  probing_home(runtimes / "java-runtime-gamma", "17.0.8");
  // The search asks only that the marker exists, whatever it says; runtime_complete is the one
  // that compares its text.
  write_text(runtimes / "java-runtime-gamma/.quarn-complete", "anything");
  // A folder ending in .next stays out of the list even with a marker, and the one after it is
  // left out for having none.
  probing_home(runtimes / "java-runtime-gamma.next", "17.0.9");
  write_text(runtimes / "java-runtime-gamma.next/.quarn-complete", "x");
  probing_home(runtimes / "unfinished", "17.0.8");
  write_text(roots / "jdk-21/release", "JAVA_VERSION=\"21.0.1\"\nIMPLEMENTOR=\"A\"\n");
  // Running this script fails, so jdk-21 can be listed only through its release file. The link
  // beside it, JAVA_HOME and the last PATH entry all lead to the same Java, which must appear
  // once.
  write_script(roots / "jdk-21/bin/java", "exit 1\n");
  fs::create_directory_symlink("jdk-21", roots / "alias-21");
  // With no release file here, the version has to come from running the script.
  probing_home(roots / "jdk-17", "17.0.2");
  write_text(roots / "jdk-8/release", "JAVA_VERSION=\"1.8.0_392\"\n");
  write_script(roots / "jdk-8/bin/java", "exit 0\n");
  write_text(roots / "not-a-java/readme", "");
  probing_home(dir / "path-java", "11.0.1");

  JavaSearch s;
  s.runtimes_dir = runtimes;
  s.java_home = (roots / "jdk-21").string();
  s.roots = {roots};
  // The list holds a folder that was never created, an empty entry and a repeat of jdk-21; only
  // path-java may add anything.
  s.path_list = (dir / "path-java/bin").string() + ":" + (dir / "path-java/Bin").string() +
                "::" + (roots / "jdk-21/bin").string();
  auto found = find_javas_in(s);
  std::vector<std::pair<std::uint32_t, std::string>> got;
  for (const auto& j : found) got.emplace_back(j.major, j.source);
  // Higher major versions come first, and of the two 17s the managed one goes before the system
  // one.
  EXPECT_EQ(got,
            (std::vector<std::pair<std::uint32_t, std::string>>{
                {21, "system"}, {17, "managed"}, {17, "system"}, {11, "system"}, {8, "system"}}));
  EXPECT_EQ(found[0].path, (roots / "jdk-21/bin/java").string());  // JAVA_HOME came first
  EXPECT_EQ(found[1].component, "java-runtime-gamma");
  EXPECT_EQ(found[4].vendor, "Unknown");
}

TEST(JavaDiscovery, ProbeOfARealJavaAndOfAHangingOne) {
  fs::path java = "/usr/lib/jvm/java-17-openjdk-amd64/bin/java";
  if (!fs::exists(java)) GTEST_SKIP() << "no Java 17 here";
  auto j = probe_java_install(java.string());
  ASSERT_TRUE(j) << j.error().display();
  EXPECT_EQ(j->major, 17u);
  EXPECT_EQ(j->path, java.string());
  EXPECT_EQ(j->source, "system");

  TempDir dir;
  write_script(dir / "java", "sleep 30\n");
  auto start = std::chrono::steady_clock::now();
  // The script would sleep for 30 seconds. The 5 second bound leaves a slow machine ample time
  // beyond the 200 ms limit, yet still shows that the probe did not wait for the script to end.
  auto hung = probe_java_install((dir / "java").string(), std::chrono::milliseconds(200));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_FALSE(hung);
  EXPECT_EQ(hung.error().display(), "That file doesn't look like a working Java executable.");
  EXPECT_FALSE(probe_java_install(dir.path().string()));
}

TEST(JavaDiscovery, AProbeFloodedWithOutputKeepsItsBoundAndStillAnswers) {
  TempDir dir;
  // Version and vendor are printed once, before two endless writers fill both streams, so the
  // start of the output must be what is kept. The program never ends by itself, and the answer is
  // read from the kept text after the limit. The architecture differs per stream, and the error
  // stream's value must win.
  write_script(dir / "java",
               "echo '    java.version = 17.0.9' >&2\necho 'java.vendor = Flood' >&2\n"
               "yes 'os.arch = flood' >&2 &\nexec yes 'os.arch = amd64'\n");
  const auto limit = std::chrono::milliseconds(1000);
  auto j = probe_java_install((dir / "java").string(), limit);
  ASSERT_TRUE(j) << j.error().display();
  EXPECT_EQ(j->version, "17.0.9");
  EXPECT_EQ(j->vendor, "Flood");
  EXPECT_EQ(j->arch, "flood");

  auto run = run_probe(dir / "java", {}, limit);
  ASSERT_TRUE(run);
  EXPECT_TRUE(run->timed_out);
  EXPECT_LE(run->out.size(), kProbeKeep);
  EXPECT_LE(run->err.size(), kProbeKeep);

  // A program that prints three times the bound and then ends must be read to
  // its end: it is not left blocked on a full pipe until the limit stops it.
  write_script(dir / "loud", "head -c 3145728 /dev/zero >&2\nhead -c 3145728 /dev/zero\n");
  // The script fills the error stream completely before it writes to the other one, so a reader
  // that drained them one after the other could leave it stuck.
  auto loud = run_probe(dir / "loud", {}, std::chrono::seconds(60));
  ASSERT_TRUE(loud);
  EXPECT_FALSE(loud->timed_out);
  EXPECT_EQ(loud->exit_code, 0);
  // The size is exactly the bound: output beyond it is read and thrown away.
  EXPECT_EQ(loud->out.size(), kProbeKeep);
  EXPECT_EQ(loud->err.size(), kProbeKeep);
}

TEST(JavaDiscovery, RuntimeMarker) {
  TempDir dir;
  EXPECT_FALSE(runtime_complete("17.0.8", dir.path()));
  // The line end after the version is ignored in the comparison.
  write_text(dir / ".quarn-complete", "17.0.8\n");
  EXPECT_TRUE(runtime_complete("17.0.8", dir.path()));
  EXPECT_FALSE(runtime_complete("17.0.9", dir.path()));
}

}  // namespace
}  // namespace quarn
