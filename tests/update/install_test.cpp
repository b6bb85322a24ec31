// The whole install of an offered update against a loopback feed and file
// server: the checks, the download with its events, the signature, the swap
// and the restart, with the program's file and the exec those of the test.

#include "update/install.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>

#include "commands/contexts.hpp"
#include "platform/package_owner.hpp"
#include "support/minisign_fixture.hpp"
#include "support/raw_http_server.hpp"
#include "support/temp_dir.hpp"
#include "support/test_state.hpp"
#include "update/updater.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::RawReply;
using testing::RawRequest;

constexpr const char* kOldProgram = "the program as it was before the update\n";

// A build of the probe program that carries `version` (as long as the
// probe's own "0.2.0") in its version note, or no note when `version` is
// empty.
std::string probe_build(const std::string& version) {
  std::string bytes = testing::read_text(testing::update_probe_program());
  // The length is given because a C string would end at the first NUL: 5 letters, 3 NULs and 5
  // version characters make 13. The literal is split so that the last \0 doesn't take the 0 of
  // 0.2.0 as a further octal digit.
  const std::string note(
      "Quarn\0\0\0"
      "0.2.0",
      13);
  const auto at = bytes.find(note);
  if (at == std::string::npos) throw std::runtime_error("the probe carries no version note");
  // Both edits keep the file's length, so nothing after the note moves. The version starts at
  // offset 8, past the name and its NULs, and exactly 5 bytes are replaced, which is why version
  // must have 5 characters.
  if (version.empty())
    bytes[at + 1] = 'x';  // another owner: no note of ours
  else
    bytes.replace(at + 8, 5, version);
  return bytes;
}

struct Exec {
  fs::path program;
  std::vector<std::string> args;
};

// Sets up a program file, a signed release and a server that hands out both the feed and the file,
// then points the app's updater at them. A test changes signature, file_url or file_reply and
// calls install(), which checks the feed first and so picks the changes up. Member order matters:
// the paths and keys are built from app.dir, and server comes after the fields its handler reads,
// so it is destroyed before them.
class UpdateInstallTest : public ::testing::Test {
 protected:
  testing::TestApp app;
  testing::MinisignFixture signer{app.dir / "keys"};
  fs::path program_dir = app.dir / "program-folder";
  fs::path program = program_dir / "quarn";
  fs::path update_file = app.dir / "release" / "quarn-0.2.0";
  std::string update_bytes;
  std::string signature;
  std::string file_url_path = "/files/quarn-0.2.0";
  std::string file_url;  // what the feed names
  // What the file server answers with, changed by each test.
  std::function<RawReply()> file_reply = [this] { return RawReply::with_body(update_bytes); };
  testing::RawHttpServer server{[this](const RawRequest& req) { return answer(req); }};
  std::vector<Exec> execs;
  bool released = false;

  void SetUp() override {
    fs::create_directories(program_dir);
    // The mode set next, 0751, is neither 0644 nor 0755, so a swap that gave the new file a usual
    // mode would show.
    testing::write_text(program, kOldProgram);
    ::chmod(program.c_str(), 0751);
    fs::create_directories(update_file.parent_path());
    fs::copy_file(testing::update_probe_program(), update_file);
    update_bytes = testing::read_text(update_file);
    signature = signer.feed_signature(update_file);

    app.state->endpoints.updates = *parse_endpoint(server.url(""));
    file_url = server.url(file_url_path);
    UpdaterState& updater = *app.state->updater;
    updater.key_base64 = signer.public_key_base64();
    updater.program_file = [this]() -> Result<fs::path> { return program; };
    // A real exec returns only on failure. This one records the call and returns an error, so even
    // a complete update ends with the text "couldn't restart (recorded)".
    updater.exec = [this](const fs::path& p, const std::vector<std::string>& args) {
      execs.push_back({p, args});
      return Error::msg("recorded");
    };
    updater.restart.replace(
        {{"--endpoints", "/tmp/e.json", "two words"}, [this] { released = true; }});
  }

  // The feed is built afresh for each request, so a test may change file_url or signature up to
  // the moment of the check. The offered version stays 0.2.0 whatever the file holds.
  RawReply answer(const RawRequest& req) {
    if (req.target == "/quarn/updates/latest.json") {
      json::Value feed = {
          {"version", "0.2.0"},
          {"notes", "- Faster start"},
          {"pub_date", "2026-01-02T03:04:05Z"},
          {"platforms", {{"linux-x86_64", {{"url", file_url}, {"signature", signature}}}}}};
      return RawReply::with_body(feed.dump());
    }
    if (req.target == file_url_path) return file_reply();
    return RawReply::text(404, "");
  }

  // Returns the handle the install is started with, or 0 when there is no offer. Because it
  // returns a value, only EXPECT can be used here: ASSERT needs a void function.
  std::uint64_t check() {
    auto offer = check_for_update(updater(*app.state), std::chrono::seconds(20));
    EXPECT_TRUE(offer && *offer) << (offer ? "no offer" : offer.error().display());
    if (!offer || !*offer) return 0;
    EXPECT_EQ((*offer)->offer.version, "0.2.0");
    return (*offer)->handle;
  }

  // The install's failure text.
  std::string install() {
    const auto handle = check();
    // start_update_install reports through its callback, and get() blocks until it has. That wait
    // also keeps done, captured by reference, alive for the callback.
    std::promise<Status> done;
    start_update_install(held(app.state, updater(*app.state)), handle,
                         [&](Status s) { done.set_value(std::move(s)); });
    Status s = done.get_future().get();
    return s ? "" : s.error().display();
  }

  std::vector<json::Value> progress_events() {
    std::vector<json::Value> out;
    for (const auto& e : app.shell->events_named("updater://progress"))
      out.push_back(json::Value::parse(e.payload));
    return out;
  }

  // The folder listing catches a partly written or temporary file left beside the program, which
  // the content check alone would miss.
  void expect_untouched() {
    EXPECT_EQ(testing::read_text(program), kOldProgram);
    EXPECT_EQ(testing::names_in(program_dir), std::vector<std::string>{"quarn"});
    EXPECT_TRUE(execs.empty());
    EXPECT_FALSE(released);
  }
};

TEST_F(UpdateInstallTest, SwapsTheProgramKeepingItsModeAndRestartsWithItsArguments) {
  EXPECT_EQ(install(), "Quarn is updated but couldn't restart (recorded). Close and reopen it.");
  EXPECT_EQ(sha256_hex(testing::read_text(program)), sha256_hex(update_bytes));
  struct stat st {};
  ASSERT_EQ(::stat(program.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0751u);
  EXPECT_EQ(testing::names_in(program_dir), std::vector<std::string>{"quarn"});
  ASSERT_EQ(execs.size(), 1u);
  EXPECT_EQ(execs[0].program, program);
  EXPECT_EQ(execs[0].args, (std::vector<std::string>{"--endpoints", "/tmp/e.json", "two words"}));
  EXPECT_TRUE(released);
  // The download left nothing in the cache.
  EXPECT_TRUE(testing::names_in(app.state->data_dir / "cache" / "updates").empty());
}

// A game that started while the update came would lose its output and play
// time to the restart: the new file waits for the next start instead.
TEST_F(UpdateInstallTest, AGameStartedDuringTheDownloadHoldsTheRestartBack) {
  // The claim is made while the server answers the file request, so the check for games before the
  // download has already passed and only a later one can notice it.
  file_reply = [&] {
    EXPECT_TRUE(app.state->running_games.claim("world"));
    return RawReply::with_body(update_bytes);
  };
  EXPECT_EQ(
      install(),
      "Quarn is updated but couldn't restart (a game started meanwhile). Close and reopen it.");
  EXPECT_EQ(testing::read_text(program), update_bytes);
  EXPECT_TRUE(execs.empty());
  EXPECT_FALSE(released);
}

TEST_F(UpdateInstallTest, ProgressAddsUpToTheSizeWithOrWithoutADeclaredLength) {
  for (bool declared : {true, false}) {
    SCOPED_TRACE(declared ? "with a length" : "without a length");
    app.shell->clear();
    // The first round replaced the program, so the old one is put back; otherwise the last check
    // would hold without a second swap.
    testing::write_text(program, kOldProgram);
    file_reply = [&] {
      RawReply r = RawReply::with_body(update_bytes);
      r.no_length = !declared;
      return r;
    };
    install();
    auto events = progress_events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front()["event"], "Started");
    EXPECT_EQ(events.front().contains("contentLength"), declared);
    if (declared) {
      EXPECT_EQ(events.front()["contentLength"], update_bytes.size());
    }
    EXPECT_EQ(events.back()["event"], "Finished");
    std::uint64_t sum = 0;
    // Skips the first and the last event: with 4 events, i takes 1 and 2.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
      EXPECT_EQ(events[i]["event"], "Progress");
      sum += events[i]["chunkLength"].get<std::uint64_t>();
    }
    EXPECT_EQ(sum, update_bytes.size());
    EXPECT_EQ(testing::read_text(program), update_bytes);
  }
}

TEST_F(UpdateInstallTest, EveryRefusalLeavesTheProgramAsItWas) {
  // This text gets a valid signature below, so only the check of the file's format can turn it
  // down.
  const std::string not_elf = "#!/bin/sh\necho not a program\n";
  const fs::path script = app.dir / "script";
  testing::write_text(script, not_elf);
  const std::string script_signature = signer.feed_signature(script);
  std::string tampered = update_bytes;
  tampered[tampered.size() / 2] ^= 1;
  // Signed builds of other versions, each offered as 0.2.0.
  auto signed_build = [&](const std::string& version) {
    const fs::path build = app.dir / ("build-" + (version.empty() ? "none" : version));
    testing::write_text(build, probe_build(version));
    return std::pair(testing::read_text(build), signer.feed_signature(build));
  };
  const auto older = signed_build("0.0.1"), newer = signed_build("0.3.0"), none = signed_build("");
  // file_reply runs after serve has returned and refers to build itself, so the pair passed must
  // outlive the install; older, newer and none do.
  auto serve = [&](const std::pair<std::string, std::string>& build) {
    signature = build.second;
    file_reply = [&] { return RawReply::with_body(build.first); };
  };

  struct Case {
    const char* name;
    std::function<void()> arrange;
    // Empty means that only the prefix "Network error: " is compared.
    std::string error;
    bool downloaded;  // whether the whole body came before the verdict
  };
  const Case cases[] = {
      {"a bad signature", [&] { file_reply = [&] { return RawReply::with_body(tampered); }; },
       "The update's signature doesn't match Quarn's signing key.", true},
      {"not a program",
       [&] {
         signature = script_signature;
         file_reply = [&] { return RawReply::with_body(not_elf); };
       },
       "The update isn't a Linux x86-64 program.", true},
      {"an older build offered as the new version", [&] { serve(older); },
       "The update file is not the version offered (it is 0.0.1).", true},
      {"another build than the one offered", [&] { serve(newer); },
       "The update file is not the version offered (it is 0.3.0).", true},
      {"a build that names no version", [&] { serve(none); },
       "The update file is not the version offered (it is unknown).", true},
      {"a game starting", [&] { ASSERT_TRUE(app.state->running_games.claim("world")); },
       "Close Minecraft first. Updating restarts Quarn.", false},
      {"a game running",
       [&] { app.state->running_games.add("world", std::make_shared<RunningGame>()); },
       "Close Minecraft first. Updating restarts Quarn.", false},
      {"an http address", [&] { file_url = "http://localhost:1" + file_url_path; },
       "Refusing non-HTTPS download for Quarn 0.2.0", false},
      {"a redirect to http elsewhere",
       [&] {
         // The feed still names the address the other cases download from, so what is refused here
         // is the redirect's target.
         file_reply = [&] {
           RawReply r = RawReply::text(302, "");
           return r.header("Location", "http://localhost:1/quarn");
         };
       },
       "Refusing non-HTTPS download for Quarn 0.2.0", false},
      {"a declared length over 256 MiB",
       [&] {
         file_reply = [&] {
           RawReply r = RawReply::with_body(update_bytes);
           // 256 << 20 is 268435456, so 268435457 is declared, one byte over the limit. Only 16
           // bytes follow, so the verdict must come from the declared length and not from counting
           // what arrives.
           r.content_length = (std::uint64_t{256} << 20) + 1;
           r.send_only = 16;
           return r;
         };
       },
       "The update is larger than 256 MiB, more than Quarn takes.", false},
      {"a body cut short",
       [&] {
         file_reply = [&] {
           RawReply r = RawReply::with_body(update_bytes);
           r.send_only = update_bytes.size() / 2;
           return r;
         };
       },
       "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.shell->clear();
    // An earlier case may have changed these three, so they are set back first; arrange comes
    // after, or its changes would be lost.
    signature = signer.feed_signature(update_file);
    file_url = server.url(file_url_path);
    file_reply = [&] { return RawReply::with_body(update_bytes); };
    c.arrange();
    const std::string error = install();
    if (c.error.empty()) {
      EXPECT_TRUE(error.starts_with("Network error: ")) << error;
    } else {
      EXPECT_EQ(error, c.error);
    }
    expect_untouched();
    auto events = progress_events();
    // Refusals that need the whole file come after Finished; the rest must stop before it, with or
    // without a Started event.
    EXPECT_EQ(!events.empty() && events.back()["event"] == "Finished", c.downloaded);
    // release undoes a claim and remove undoes an add, so no game is left to block the next case.
    app.state->running_games.release("world");
    app.state->running_games.remove("world");
  }
}

// A folder mounted read-only, as a system install leaves the program's:
// refused before anything is fetched.
TEST_F(UpdateInstallTest, AReadOnlyFolderIsRefusedBeforeTheDownload) {
  const auto handle = check();
  (void)handle;
  auto key = parse_minisign_key_base64(signer.public_key_base64());
  ASSERT_TRUE(key);
  UpdateOffer offer;
  offer.version = "0.2.0";
  offer.download = {file_url, signature};
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  // The read-only mount is made in a child process with a mount namespace of its own, so the
  // parent's view of the folder stays writable and nothing has to be unmounted. The pipe carries
  // the result text back.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(out[0]);
    // The steps depend on each other: a new namespace, then private propagation so that mounts
    // don't spread back, then the folder bound onto itself, since only a mount point can be
    // remounted read-only. Exit status 77 tells the parent that one of them failed, as happens
    // without the needed privilege.
    const char* dir = program_dir.c_str();
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(dir, dir, nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, dir, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
      ::_exit(77);
    UpdateInstall install{.client = *app.state->client,
                          .updates = app.state->endpoints.updates,
                          .offer = offer,
                          .key = *key,
                          .cache_dir = app.dir / "cache",
                          .program = program};
    auto s = install_update_file(install);
    // _exit ends the child without running exit handlers or going on with the rest of the test,
    // which belongs to the parent.
    const std::string text = s ? "installed" : s.error().display();
    (void)!::write(out[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(out[1]);
  // read returns 0 only once every write end is closed, so the parent must have closed its own
  // first or it would wait forever.
  std::string text;
  char buf[512];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
    GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(text,
            "This copy of Quarn can't update itself because its folder is read-only. Install the "
            "new version the way you installed this one.");
  EXPECT_EQ(server.request_count(), 1u);  // the check alone
  expect_untouched();
}

// A copy the package manager installed is the package manager's to update,
// even where its folder can be written (as root): dpkg's list of the package
// names the program, here through a linked folder as a merged /usr's lists
// name /bin for /usr/bin.
TEST_F(UpdateInstallTest, AProgramThePackageManagerOwnsIsRefusedBeforeTheDownload) {
  const fs::path lists = app.dir / "dpkg-info";
  fs::create_directories(lists);
  // The package list will name linked/quarn while the updater knows program-folder/quarn, so a
  // plain comparison of paths would find no owner.
  fs::create_directory_symlink(program_dir, app.dir / "linked");
  testing::write_text(lists / "libc6:amd64.list", "/.\n/usr/lib/x86_64-linux-gnu/libc.so.6\n");
  testing::write_text(lists / "quarn.list", "/.\n/usr/share/doc/quarn\n" +
                                                (app.dir / "linked" / "quarn").string() + "\n");
  // The updater outlives the test body, so lists is captured by value.
  app.state->updater->owning_package = [lists](const fs::path& file) {
    return owning_package(file, lists);
  };
  EXPECT_EQ(install(),
            "This copy of Quarn was installed by your system's package manager (package quarn), "
            "so it can't update itself. Install the new version through the package manager.");
  EXPECT_EQ(server.request_count(), 1u);  // the check alone
  expect_untouched();

  // Once no package lists it, the same copy updates.
  fs::remove(lists / "quarn.list");
  // A second install() makes its own check, and the owner is looked up again, so the removed list
  // counts at once.
  EXPECT_EQ(install(), "Quarn is updated but couldn't restart (recorded). Close and reopen it.");
  EXPECT_EQ(sha256_hex(testing::read_text(program)), sha256_hex(update_bytes));
}

}  // namespace
}  // namespace quarn
