/*
 * Checks how an installer's profile is parsed and how the files packed beside it are read out. The
 * parsing tests hand JSON text straight to the parser and compare whole structures, or whole error
 * messages including line and column. The archive tests build a real zip in a temporary folder
 * with installer(), open it with opened(), and pass the reader to the function under test. Nothing
 * is shared between tests, but within one test each new installer takes the place of the one
 * before, since the file name is fixed.
 */
#include "minecraft/forge/install_profile.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/archive_files.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_entries.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::make_zip;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// The other fields keep their defaults, so comparing a parsed processor with this one proves that
// its class path, arguments, outputs and sides were all left unset.
Processor jar_only(std::string jar) {
  Processor p;
  p.jar = std::move(jar);
  return p;
}

// A parse failure is recorded here, and the caller then gets an empty profile, so the test goes on
// to its own checks without touching a value that is not there. The error text is evaluated only
// when the check fails.
InstallProfile profile_of(std::string_view text) {
  auto p = read_install_profile_text(text);
  EXPECT_TRUE(p) << text << ": " << p.error().display();
  return p ? std::move(*p) : InstallProfile{};
}

TEST(InstallProfile, EmptyObjectHasNothing) {
  InstallProfile p = profile_of(" {} \n");
  EXPECT_TRUE(p.data.empty());
  EXPECT_TRUE(p.processors.empty());
  EXPECT_TRUE(p.libraries.empty());
  EXPECT_FALSE(p.json);
  EXPECT_FALSE(p.install);
  EXPECT_FALSE(p.version_info);
}

TEST(InstallProfile, ReadsEveryPartAndIgnoresWhatItDoesNotKnow) {
  // Repeated keys in a map are allowed and the last one wins whole: MAPPINGS ends as "later" with
  // nothing left of the first entry, and "{OUT}" ends as "2". Repeated names of known fields are
  // refused instead, as the Refusal cases for `jar` and `json` show.
  InstallProfile p = profile_of(R"({
    "minecraft": "1.20.1", "profile": "forge",
    "data": {"MAPPINGS": {"client": "[de.oceanlabs:mappings@txt]", "server": "srv"},
             "BINPATCH": {"client": "/data/client.lzma"},
             "MAPPINGS": {"client": "later"}},
    "processors": [
      {"jar": "p:a:1", "classpath": ["p:b:1"], "args": ["--x", "{MAPPINGS}"],
       "outputs": {"{OUT}": "1", "{OUT}": "2", "o2": "3"}, "sides": ["client"], "extra": true},
      {"jar": "p:c:1", "sides": null},
      {"jar": "p:d:1"}],
    "libraries": [{"name": "g:a:1", "downloads": {"artifact": {"path": "g/a/1/a-1.jar", "url": ""}}}],
    "json": "/version.json",
    "install": {"path": "g:u:1", "filePath": "u.jar", "target": "x"},
    "versionInfo": {"id": "old", "libraries": []}
  })");
  // Only the client value is kept. The "server" key is passed over like any other unknown key.
  EXPECT_EQ(p.data, (std::map<std::string, SidedValue>{{"BINPATCH", {"/data/client.lzma"}},
                                                       {"MAPPINGS", {"later"}}}));
  ASSERT_EQ(p.processors.size(), 3u);
  EXPECT_EQ(p.processors[0], (Processor{"p:a:1",
                                        {"p:b:1"},
                                        {"--x", "{MAPPINGS}"},
                                        {{"{OUT}", "2"}, {"o2", "3"}},
                                        std::vector<std::string>{"client"}}));
  // A null "sides" must read the same as no "sides" at all. An empty list is a different thing:
  // ClientSelection in the processor tests shows that it selects nothing.
  EXPECT_EQ(p.processors[1], jar_only("p:c:1"));
  EXPECT_EQ(p.processors[2], jar_only("p:d:1"));
  ASSERT_EQ(p.libraries.size(), 1u);
  EXPECT_EQ(p.libraries[0].name, "g:a:1");
  ASSERT_TRUE(p.libraries[0].downloads && p.libraries[0].downloads->artifact);
  EXPECT_EQ(p.libraries[0].downloads->artifact->path, "g/a/1/a-1.jar");
  EXPECT_EQ(p.json, "/version.json");
  EXPECT_EQ(p.install, (LegacyInstall{"g:u:1", "u.jar"}));
  // The old-style version document stays a parsed JSON value, so it is compared by content and the
  // spacing of the source text does not matter.
  EXPECT_EQ(p.version_info, json::Value::parse(R"({"id":"old","libraries":[]})"));
}

TEST(InstallProfile, NullMeansNoneOnlyWhereAValueIsOptional) {
  // The same null under "data", "processors" or "libraries" is an error, as the first three
  // Refusal cases show. Those fields may be left out but not set to null.
  InstallProfile p = profile_of(R"({"json": null, "install": null, "versionInfo": null})");
  EXPECT_FALSE(p.json);
  EXPECT_FALSE(p.install);
  EXPECT_FALSE(p.version_info);
}

TEST(InstallProfile, PositionalArraysReadInFieldOrder) {
  // The array form goes by position: data, processors, libraries, json, install, version info.
  // Nested structures may be arrays too, so ["p:c:1"] is a processor with just its jar. This makes
  // the order of the fields part of the accepted format: moving one would change what such a
  // document means.
  InstallProfile p = profile_of(R"([
    {"A": ["a"]},
    [["p:a:1", ["p:b:1"], ["x"], {"f": "s"}, ["server"]], ["p:c:1"]],
    [],
    "v.json",
    ["g:u:1", "u.jar"]])");
  EXPECT_EQ(p.data, (std::map<std::string, SidedValue>{{"A", {"a"}}}));
  ASSERT_EQ(p.processors.size(), 2u);
  EXPECT_EQ(
      p.processors[0],
      (Processor{"p:a:1", {"p:b:1"}, {"x"}, {{"f", "s"}}, std::vector<std::string>{"server"}}));
  EXPECT_EQ(p.processors[1], jar_only("p:c:1"));
  EXPECT_EQ(p.json, "v.json");
  EXPECT_EQ(p.install, (LegacyInstall{"g:u:1", "u.jar"}));
  // Five of the six positions are filled. A position left off the end reads as absent, and by the
  // same rule "[]" is a valid, empty profile.
  EXPECT_FALSE(p.version_info);
  EXPECT_EQ(profile_of("[]").json, std::nullopt);
}

struct Refusal {
  const char* text;
  const char* message;  // the Json error's own text
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show a failing
// parameter as its JSON text; otherwise it would print the raw bytes of the struct.
void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.text;
}

class InstallProfileRefusal : public ::testing::TestWithParam<Refusal> {};

// The detail is compared in full, so a change in wording or in how positions are counted breaks
// these cases even if the same input is still refused.
TEST_P(InstallProfileRefusal, IsAJsonErrorNamingTheFault) {
  auto p = read_install_profile_text(GetParam().text);
  ASSERT_FALSE(p) << GetParam().text;
  EXPECT_TRUE(p.error().is(ErrorKind::Json));
  EXPECT_EQ(p.error().detail(), GetParam().message);
}

// Columns count from 1 and point at the last character read when the fault was noticed. In
// {"data":null} the null fills columns 9 to 12, so the error says 12. A missing field is noticed
// at the closing brace of its object: for "client" that is column 27. In the array form a seventh
// element counts as trailing characters, because the profile has six positions.
INSTANTIATE_TEST_SUITE_P(
    Faults, InstallProfileRefusal,
    ::testing::Values(
        Refusal{R"({"data":null})", "invalid type: null, expected a map at line 1 column 12"},
        Refusal{R"({"processors":null})",
                "invalid type: null, expected a sequence at line 1 column 18"},
        Refusal{R"({"libraries":null})",
                "invalid type: null, expected a sequence at line 1 column 17"},
        Refusal{R"({"data":{"A":{"server":"s"}}})", "missing field `client` at line 1 column 27"},
        Refusal{R"({"data":{"A":[]}})",
                "invalid length 0, expected struct SidedValue with 1 element at line 1 column 15"},
        Refusal{R"({"processors":[{"args":[]}]})", "missing field `jar` at line 1 column 26"},
        Refusal{R"({"processors":[[]]})",
                "invalid length 0, expected struct Processor with 5 elements at line 1 column 17"},
        Refusal{R"({"processors":[{"jar":"j","classpath":null}]})",
                "invalid type: null, expected a sequence at line 1 column 42"},
        Refusal{R"({"processors":[{"jar":"j","args":null}]})",
                "invalid type: null, expected a sequence at line 1 column 37"},
        Refusal{R"({"processors":[{"jar":"j","outputs":null}]})",
                "invalid type: null, expected a map at line 1 column 40"},
        Refusal{R"({"processors":[{"jar":"j","jar":"k"}]})",
                "duplicate field `jar` at line 1 column 31"},
        Refusal{R"({"install":{"path":"g:a:1"}})", "missing field `filePath` at line 1 column 27"},
        Refusal{R"({"install":["g:a:1"]})",
                "invalid length 1, expected struct LegacyInstall with 2 elements at line 1 "
                "column 20"},
        Refusal{R"({"libraries":[{"url":"u"}]})", "missing field `name` at line 1 column 25"},
        Refusal{R"({"json":"a","json":"b"})", "duplicate field `json` at line 1 column 18"},
        Refusal{R"({"json":1})", "invalid type: integer `1`, expected a string at line 1 column 9"},
        Refusal{R"([{},[],[],null,null,null,1])", "trailing characters at line 1 column 26"},
        Refusal{R"("profile")",
                "invalid type: string \"profile\", expected struct InstallProfile at line 1 "
                "column 9"},
        Refusal{"{} {}", "trailing characters at line 1 column 4"},
        Refusal{"{", "EOF while parsing an object at line 1 column 1"}));

// An installer jar with these entries, written into the folder.
fs::path installer(const TempDir& dir,
                   const std::vector<std::pair<std::string, std::string>>& entries) {
  // The name is fixed, so a second call with the same folder replaces the first archive. A path
  // kept from an earlier call then leads to the new content.
  fs::path file = dir / "installer.jar";
  write_text(file, make_zip(entries));
  return file;
}

// The installer opened as an install opens it, once.
ZipReader opened(const fs::path& jar) {
  auto zip = open_archive(jar);
  EXPECT_TRUE(zip) << zip.error().display();
  return std::move(*zip);
}

// The reader is a temporary that is gone once this returns, so the result has to stand on its own
// without it.
Result<ProfileAndVersion> read_profile_of(const fs::path& jar) {
  return read_install_profile(opened(jar));
}

TEST(ReadInstallProfile, ReturnsTheProfileAndTheVersionDocumentItNames) {
  TempDir dir;
  // The profile keeps the path as written, with its slash, while the lookup drops the slash to
  // find the entry "version.json".
  auto got = read_profile_of(installer(
      dir, {{"install_profile.json", R"({"json":"/version.json"})"}, {"version.json", "V"}}));
  ASSERT_TRUE(got) << got.error().display();
  EXPECT_EQ(got->profile.json, "/version.json");
  EXPECT_EQ(got->version_json, "V");

  // A version document that is named but not in the archive is no error here. It comes back empty
  // and the caller has to decide what that means.
  got = read_profile_of(installer(
      dir, {{"install_profile.json", R"({"json":"/missing.json"})"}, {"version.json", "V"}}));
  ASSERT_TRUE(got) << got.error().display();
  EXPECT_FALSE(got->version_json);

  // With no "json" in the profile, the version.json entry is not picked up by its name alone.
  got = read_profile_of(installer(dir, {{"install_profile.json", "{}"}, {"version.json", "V"}}));
  ASSERT_TRUE(got) << got.error().display();
  EXPECT_FALSE(got->profile.json);
  EXPECT_FALSE(got->version_json);
}

TEST(ReadInstallProfile, RefusesAnInstallerWithoutAReadableProfile) {
  TempDir dir;
  // The profile has to sit at the root of the archive; an entry of that name inside a folder does
  // not count.
  auto missing = read_profile_of(installer(dir, {{"data/install_profile.json", "{}"}}));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "The installer is missing install_profile.json");

  // display() puts "Unexpected data: " before the parser's message, where detail(), used in the
  // Refusal cases, gives the message alone.
  auto bad = read_profile_of(installer(dir, {{"install_profile.json", R"({"data":null})"}}));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().display(),
            "Unexpected data: invalid type: null, expected a map at line 1 column 12");
}

TEST(InstallerEntry, LeadingSlashesAreSkipped) {
  TempDir dir;
  auto zip = open_archive(installer(dir, {{"maven/a/b.jar", "B"}, {"top", "T"}}));
  ASSERT_TRUE(zip);
  // Any number of leading slashes is dropped, and what remains must equal the entry name exactly.
  for (const char* name : {"maven/a/b.jar", "/maven/a/b.jar", "///maven/a/b.jar"})
    EXPECT_EQ(read_installer_entry(*zip, name), "B") << name;
  // The first three names are empty once the slashes are gone. The others show that case counts,
  // and that doubled inner slashes and a trailing slash are not tidied up.
  for (const char* name : {"", "/", "//", "maven/a/B.jar", "maven//a/b.jar", "maven/a/b.jar/"})
    EXPECT_FALSE(read_installer_entry(*zip, name)) << name;
}

TEST(ExtractInstallerFiles, WritesOnlyWhatIsMissingAndPresent) {
  TempDir dir;
  fs::path jar = installer(
      dir,
      {{"maven/a.jar", "A"}, {"maven/b.jar", "B"}, {"maven/c.jar", "C"}, {"maven/d.jar", "D"}});
  fs::path libs = dir / "libraries";
  // The content differs from the entry's "A", so an overwrite would show.
  write_text(libs / "a.jar", "mine");
  // A folder standing at the target counts as present too: it is neither replaced nor reported as
  // an error.
  fs::create_directories(libs / "b.jar");
  // An entry the archive lacks is passed over, and the entries after it are still written. Parent
  // folders such as "deep" are made as needed.
  ASSERT_TRUE(extract_installer_files(opened(jar), {{"maven/a.jar", libs / "a.jar"},
                                                    {"maven/b.jar", libs / "b.jar"},
                                                    {"maven/none.jar", libs / "none.jar"},
                                                    {"/maven/c.jar", libs / "deep/c.jar"},
                                                    {"maven/d.jar", libs / "d.jar"}}));
  EXPECT_EQ(read_text(libs / "a.jar"), "mine");
  EXPECT_TRUE(fs::is_directory(libs / "b.jar"));
  EXPECT_FALSE(fs::exists(libs / "none.jar"));
  EXPECT_EQ(read_text(libs / "deep/c.jar"), "C");
  EXPECT_EQ(read_text(libs / "d.jar"), "D");
}

TEST(ExtractInstallerFiles, TheFirstFailedWriteEndsTheJob) {
  TempDir dir;
  fs::path jar = installer(dir, {{"maven/a.jar", "A"}, {"maven/b.jar", "B"}});
  // A regular file stands where the target's parent folder would have to be, so the first write
  // cannot succeed, whatever rights the user running the test has.
  write_text(dir / "file", "a file where a folder must be");
  auto r = extract_installer_files(
      opened(jar), {{"maven/a.jar", dir / "file/a.jar"}, {"maven/b.jar", dir / "libraries/b.jar"}});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is(ErrorKind::Io)) << r.error().display();
  // The second target could have been written, so its absence proves that the list is worked
  // through in order and left at the first error. Files written before an error would stay.
  EXPECT_FALSE(fs::exists(dir / "libraries/b.jar"));
}

TEST(ExtractUniversalJar, ReplacesTheTargetOrWritesNothing) {
  TempDir dir;
  fs::path jar = installer(dir, {{"forge-universal.jar", "U"}});
  fs::path target = dir / "libraries/g/u/1/u-1.jar";
  // Unlike extract_installer_files, which leaves an existing target alone, this call must replace
  // it.
  write_text(target, "stale");
  ASSERT_TRUE(extract_universal_jar(opened(jar), "/forge-universal.jar", target));
  EXPECT_EQ(read_text(target), "U");

  fs::path other = dir / "libraries/g/v/1/v-1.jar";
  auto missing = extract_universal_jar(opened(jar), "forge-1-universal.jar", other);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "The installer is missing the universal jar");
  // Not even the parent folders may appear, so the entry has to be found before anything is
  // created on disk.
  EXPECT_FALSE(fs::exists(dir / "libraries/g/v"));
}

// The installer's documents are documents like any other: read up to 32 MiB,
// never to the 512 MiB an installer's packed files may reach.
TEST(ReadInstallProfile, ItsDocumentsAreReadUpToTheDocumentCap) {
  TempDir dir;
  // Two bytes of "{}" plus padding make exactly the cap. Spaces after the value keep it valid
  // JSON, so size is the one thing that can decide the outcome.
  const std::string at_cap = "{}" + std::string(kInstallerDocumentBytes - 2, ' ');
  auto got = read_profile_of(installer(
      dir, {{"install_profile.json", R"({"json":"version.json"})" + std::string(100, ' ')},
            {"version.json", at_cap}}));
  ASSERT_TRUE(got) << got.error().display();
  EXPECT_EQ(got->version_json, at_cap);

  // One byte over the cap and the version document reads as absent, while the profile that names
  // it is still returned.
  got = read_profile_of(installer(dir, {{"install_profile.json", R"({"json":"version.json"})"},
                                        {"version.json", at_cap + " "}}));
  ASSERT_TRUE(got) << got.error().display();
  EXPECT_FALSE(got->version_json);

  // The same text one byte shorter would parse as an empty profile. Over the cap it is reported as
  // a missing entry, not as bad JSON.
  auto over = read_profile_of(installer(dir, {{"install_profile.json", at_cap + " "}}));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().display(), "The installer is missing install_profile.json");
}

}  // namespace
}  // namespace quarn
