// Finding skins through the headless runner with a player signed in: the
// lookups go out without the account's token, and no token is printed or
// written.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/invoke_session.hpp"
#include "support/png_header.hpp"
#include "support/session_server.hpp"
#include "support/sign_in_services.hpp"
#include "support/temp_dir.hpp"
#include "support/tls_server.hpp"
#include "util/base64.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using json::Value;

// Builds the exact text of a successful reply, so that comparing it also checks the order of the
// keys. Doubled braces come out of `fmt` as single ones. The name is inserted without escaping and
// must hold nothing that JSON would escape.
std::string reply_line(int id, const std::string& name, const std::string& source,
                       const std::string& bytes, const std::string& model) {
  return fmt::format(
      R"({{"id":{},"ok":true,"value":{{"name":"{}","source":"{}","dataUrl":"data:image/png;base64,{}","model":"{}"}}}})",
      id, name, source, base64_encode(bytes), model);
}

TEST(SkinFinderRunner, FindsByNameAndByLinkWithoutTheAccount) {
  // The servers and the folder are declared before the session and so outlive it.
  SignInServices services;
  SessionServer profiles;
  TlsServer files;
  TempDir home;
  const std::string port = std::to_string(files.port());
  // The two images differ in height, so their bytes differ and a mix-up between the replies would
  // show.
  const std::string notch = png_header(64, 64);
  const std::string linked = png_header(64, 32);
  files.serve("/texture/notch", notch);
  files.serve("/dl/Fancy_Skin-2.png", linked);
  services.answer("/minecraft/profile/lookup/name/notch", 200,
                  R"({"id":"069a79f444e94726a5befca90e38aaf5","name":"Notch"})");
  // The texture address says http although `files` speaks TLS. The download works only because the
  // program goes to its texture host over https.
  profiles.set_textures("069a79f444e94726a5befca90e38aaf5",
                        R"({"textures":{"SKIN":{"url":"http://127.0.0.1:)" + port +
                            R"(/texture/notch","metadata":{"model":"slim"}}}})");

  // Starts from the sign-in services' addresses and replaces two of them. The file must be
  // complete before the session is given its path.
  Value endpoints = Value::parse(services.endpoints_json());
  endpoints["sessionServer"] = fmt::format("http://127.0.0.1:{}", profiles.endpoint().port.value());
  endpoints["textures"] = "https://127.0.0.1:" + port;
  write_text(home / "endpoints.json", endpoints.dump());
  InvokeSession session({"--endpoints", (home / "endpoints.json").string(), "--ca-file",
                         files.ca_file(), "--credentials", "memory"},
                        {"XDG_DATA_HOME=" + home.path().string()});
  ASSERT_EQ(session.call(1, "begin_sign_in")["ok"], true);
  // Lookups wait until sign-in is done. Before that there is no account token to send, and a
  // missing `Authorization` header would prove nothing.
  ASSERT_FALSE(session.wait_event("auth://success").is_null()) << session.raw();

  EXPECT_EQ(session.call(2, "find_player_skin", {{"name", " notch "}})["ok"], true);
  EXPECT_EQ(session.call(3, "fetch_skin_link",
                         {{"url", "http://127.0.0.1:" + port + "/dl/Fancy_Skin-2.png"}})["ok"],
            true);
  Value refused = session.call(4, "fetch_skin_link", {{"url", "ftp://127.0.0.1/x.png"}});
  // The session is finished before its output and its folder are searched.
  session.finish();

  // Replies as the program wrote them, keys in order.
  EXPECT_NE(session.raw().find(reply_line(2, "Notch", "player", notch, "slim")), std::string::npos)
      << session.raw();
  EXPECT_NE(session.raw().find(reply_line(3, "Fancy Skin 2", "link", linked, "classic")),
            std::string::npos)
      << session.raw();
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["error"], "Only secure (https) links are supported.");

  auto lookups = services.requests("/minecraft/profile/lookup/name/notch");
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0].header("Authorization"), std::nullopt);
  ASSERT_EQ(profiles.requests().size(), 1u);
  EXPECT_EQ(profiles.requests()[0].header("Authorization"), std::nullopt);
  // One request for the texture and one for the link; the refused ftp link made none. Checking the
  // counts first matters, since the loop below would pass on an empty list.
  ASSERT_EQ(files.requests().size(), 2u);
  for (const auto& r : files.requests()) EXPECT_EQ(r.header("Authorization"), std::nullopt);

  for (const char* secret : {"MC-TOKEN-1", "MSA-ACCESS-1", "MSA-REFRESH-1", "XSTS-TOKEN-1"}) {
    EXPECT_EQ(session.raw().find(secret), std::string::npos) << secret;
    // Goes through the whole home folder, subfolders included, so a token in any regular file
    // there fails the test.
    for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
      if (!entry.is_regular_file()) continue;
      EXPECT_EQ(read_text(entry.path()).find(secret), std::string::npos)
          << secret << " in " << entry.path();
    }
  }
}

}  // namespace
}  // namespace quarn
