// The player's game profile in-process: the view and its textures, the
// texture cache, the stored name kept in line, and what skin, cape and
// saving send to the game services and make of their answers.

#include "auth/profile.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "auth/accounts.hpp"
#include "auth/secret_store.hpp"
#include "commands/contexts.hpp"
#include "net/http_client.hpp"
#include "platform/memory_credentials.hpp"
#include "skins/library.hpp"
#include "skins/profile_view.hpp"
#include "skins/skin_png.hpp"
#include "skins/textures.hpp"
#include "support/png_header.hpp"
#include "support/sign_in_services.hpp"
#include "support/test_state.hpp"
#include "support/tls_server.hpp"
#include "util/clock.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using namespace testing;

// Checks the profile code at two levels: some tests call profile_view, texture_data_url and
// sync_account_name directly, others invoke the commands built around them and inspect the HTTP
// requests. The fixture joins scripted game services, an https texture server and an app whose
// client accepts that server's certificate. Profile answers carry addresses on the texture server,
// so one command can touch both servers, and the request counts tell a download from a cache hit.
// Tests that need an account call sign_in first; the others also look at the refusal without one.
constexpr const char* kProfileToken = "MC-PROFILE-TOKEN";
constexpr const char* kDashedId = "069a79f4-44e9-4726-a5be-fca90e38aaf5";
constexpr const char* kSkinsPath = "/minecraft/profile/skins";
constexpr const char* kCapePath = "/minecraft/profile/capes/active";

// A body that doesn't parse is recorded as a failure and gives an empty profile, so the calling
// test continues without reading a missing value.
McProfile parse(const std::string& body) {
  HttpResponse resp;
  resp.status = 200;
  resp.body = body;
  auto profile = parse_mc_profile(resp);
  EXPECT_TRUE(profile) << profile.error().display();
  return profile ? *profile : McProfile{};
}

// The head holds the header lines without the blank line that ends them; the data is the raw bytes
// up to the line break before the next delimiter.
struct MultipartPiece {
  std::string head;
  std::string data;
};

// The parts of a multipart/form-data body, in the order they came.
std::vector<MultipartPiece> multipart(const std::string& body, const std::string& boundary) {
  std::vector<MultipartPiece> out;
  const std::string delimiter = "--" + boundary;
  std::size_t at = body.find(delimiter);
  // Stops at the closing delimiter, which is the boundary followed by two more dashes. For
  // boundary B and the body "--B\r\nH\r\n\r\nD\r\n--B--", the head starts at 0 + 3 + 2 = 5, ends
  // at 6, and the data is the one byte at 10.
  while (at != std::string::npos && body.compare(at + delimiter.size(), 2, "--") != 0) {
    std::size_t head_from = at + delimiter.size() + 2;
    std::size_t head_end = body.find("\r\n\r\n", head_from);
    std::size_t next = body.find("\r\n" + delimiter, head_end);
    // A part without a blank line or a following delimiter ends the walk. The caller gets the
    // parts found so far, so it must check their number.
    if (head_end == std::string::npos || next == std::string::npos) break;
    out.push_back({body.substr(head_from, head_end - head_from),
                   body.substr(head_end + 4, next - head_end - 4)});
    // The match began at the line break, so two bytes on is the delimiter itself, where the loop
    // condition expects to stand.
    at = next + 2;
  }
  return out;
}

struct Profile : ::testing::Test {
  SignInServices services;
  TlsServer textures;
  TestApp app;

  // The client is rebuilt with the texture server's CA file; with the default one the https
  // downloads would fail certificate verification.
  void SetUp() override {
    app.state->endpoints = services.endpoints();
    app.state->credentials = std::make_shared<MemoryCredentialStore>();
    HttpConfig config;
    config.ca_file = textures.ca_file();
    app.state->client = *HttpClient::create(config);
  }
  // The stored name can differ from the one in the profile answers, which lets a test see whether
  // a command renames the account. The token is good for another hour, so commands can use it as
  // it is.
  void sign_in(const std::string& stored_name = "Steve") {
    ASSERT_TRUE(save_accounts(app.state->data_dir,
                              {Account{kDashedId, stored_name, 1, std::nullopt, std::nullopt}}));
    ASSERT_TRUE(save_secrets(
        secret_store(*app.state),
        {{kDashedId, Secret{"MSA-REFRESH-1", kProfileToken, unix_time_ms() + 3'600'000, "x"}}}));
    app.change_settings([](Settings& s) { s.active_account = kDashedId; });
  }
  // A profile answer whose active skin and capes are textures of `textures`.
  std::string profile_body(const std::string& name = "Steve", const std::string& skins_extra = "",
                           const std::string& capes = "[]") {
    // skins_extra goes in front of the active skin and needs its own trailing comma; capes
    // replaces the whole array. The doubled braces are literal ones for fmt.
    return fmt::format(
        R"({{"id":"{}","name":"{}","skins":[{}{{"id":"s","state":"ACTIVE","url":"{}","variant":"SLIM"}}],"capes":{}}})",
        kProfileId, name, skins_extra, textures.url("/skin.png"), capes);
  }
  std::string data_url(std::string_view bytes) { return png_data_url(bytes); }
  // The address is rewritten to https first, because the cache names its files after the rewritten
  // form.
  fs::path cache_of(const std::string& url) {
    return texture_cache_file(app.state->data_dir, https_texture_url(url));
  }
  // Adds the skin through the library and not through a command, so no account is needed. A
  // failure is recorded and gives an empty id.
  std::string skin_library_entry(const std::string& model = "slim") {
    auto view = add_saved_skin(folders(*app.state), *app.state->skin_library, png_header(64, 64),
                               "Mine", model);
    EXPECT_TRUE(view) << view.error().display();
    return view ? view->id : "";
  }
};

TEST_F(Profile, ViewOfActiveSkinModelsAndCapes) {
  textures.serve("/a.png", "skin-a");
  textures.serve("/b.png", "skin-b");
  textures.serve("/cape.png", "cape-bytes");
  const std::string a = textures.url("/a.png"), b = textures.url("/b.png");
  // The state must be exactly "ACTIVE", and the first such skin wins: in the first case entry 1 is
  // skipped for its lower-case state and entry 3 comes too late, so skin-a is shown. The variant
  // ignores case but must match as a whole: "sLiM" is slim, while "slimmer" and null are classic.
  struct Case {
    std::string skins;
    std::optional<std::string> data_url;
    std::string model;
  };
  const std::vector<Case> cases = {
      {R"([{"id":"1","state":"active","url":")" + b + R"(","variant":"slim"},
          {"id":"2","state":"ACTIVE","url":")" +
           a + R"(","variant":"SLIM"},
          {"id":"3","state":"ACTIVE","url":")" +
           b + R"(","variant":"slim"}])",
       data_url("skin-a"), "slim"},
      {R"([{"id":"2","state":"ACTIVE","url":")" + a + R"(","variant":"sLiM"}])", data_url("skin-a"),
       "slim"},
      {R"([{"id":"2","state":"ACTIVE","url":")" + a + R"(","variant":"slimmer"}])",
       data_url("skin-a"), "classic"},
      {R"([{"id":"2","state":"ACTIVE","url":")" + a + R"(","variant":null}])", data_url("skin-a"),
       "classic"},
      // The model holds although the texture can't be had.
      {R"([{"id":"2","state":"ACTIVE","url":")" + textures.url("/gone.png") +
           R"(","variant":"Slim"}])",
       std::nullopt, "slim"},
      {R"([{"id":"1","state":"INACTIVE","url":")" + a + R"(","variant":"slim"}])", std::nullopt,
       "classic"},
  };
  for (const auto& c : cases) {
    auto view = profile_view(core(*app.state),
                             parse(R"({"id":"x","name":"Alex","skins":)" + c.skins + "}"));
    EXPECT_EQ(view.skin_data_url, c.data_url) << c.skins;
    EXPECT_EQ(view.skin_model, c.model) << c.skins;
  }
  // Neither the skin marked "active" nor the second active one may be downloaded just to be passed
  // over.
  EXPECT_EQ(textures.count("/b.png"), 0u);

  // Absent skins and capes are no error: the view falls back to no image, the classic model and an
  // empty list.
  EXPECT_EQ(json::text_of(profile_view(core(*app.state), parse(R"({"id":"x","name":"Alex"})"))),
            R"({"uuid":"x","name":"Alex","skinDataUrl":null,"skinModel":"classic","capes":[]})");

  const std::string cape = textures.url("/cape.png");
  // A missing or null alias becomes "Cape", but an empty one stays empty. A cape whose texture
  // can't be had keeps its place with a null image, and c3 is not active because its state is
  // lower case.
  auto view =
      profile_view(core(*app.state), parse(fmt::format(R"({{"id":"x","name":"Alex","capes":[
        {{"id":"c1","state":"ACTIVE","url":"{0}"}},
        {{"id":"c2","state":"INACTIVE","url":"{1}","alias":null}},
        {{"id":"c3","state":"active","url":"{0}","alias":""}},
        {{"id":"c4","state":"INACTIVE","url":"{0}","alias":"Migrator"}}]}})",
                                                       cape, textures.url("/no-cape.png"))));
  EXPECT_EQ(json::text_of(view),
            fmt::format(R"({{"uuid":"x","name":"Alex","skinDataUrl":null,"skinModel":"classic",)"
                        R"("capes":[{{"id":"c1","alias":"Cape","active":true,"dataUrl":"{0}"}},)"
                        R"({{"id":"c2","alias":"Cape","active":false,"dataUrl":null}},)"
                        R"({{"id":"c3","alias":"","active":false,"dataUrl":"{0}"}},)"
                        R"({{"id":"c4","alias":"Migrator","active":false,"dataUrl":"{0}"}}]}})",
                        data_url("cape-bytes")));
}

TEST_F(Profile, TexturesComeOverHttpsOnceAndStayCached) {
  textures.serve("/t.png", "first");
  const std::string plain = fmt::format("http://127.0.0.1:{}/t.png?from=http://x", textures.port());
  const std::string rewritten =
      fmt::format("https://127.0.0.1:{}/t.png?from=https://x", textures.port());
  EXPECT_EQ(https_texture_url(plain), rewritten);
  EXPECT_EQ(cache_of(plain),
            app.state->data_dir / "cache" / "textures" / (sha1_hex(rewritten) + ".png"));

  EXPECT_EQ(texture_data_url(core(*app.state), plain), data_url("first"));
  ASSERT_EQ(textures.requests().size(), 1u);
  EXPECT_EQ(textures.requests()[0].target, "/t.png?from=https://x");
  EXPECT_EQ(read_text(cache_of(plain)), "first");

  // The address names one image for good: a changed remote is not asked.
  textures.serve("/t.png", "second");
  EXPECT_EQ(texture_data_url(core(*app.state), plain), data_url("first"));
  EXPECT_EQ(textures.requests().size(), 1u);

  // An empty cache file still counts as a hit: it gives a data URL without content and no request
  // is made.
  const std::string empty = textures.url("/empty.png");
  write_text(cache_of(empty), "");
  EXPECT_EQ(texture_data_url(core(*app.state), empty), "data:image/png;base64,");
  EXPECT_EQ(textures.count("/empty.png"), 0u);

  // A failed download leaves nothing behind, so the next view tries again.
  const std::string missing = textures.url("/missing.png");
  EXPECT_EQ(texture_data_url(core(*app.state), missing), std::nullopt);
  EXPECT_FALSE(fs::exists(cache_of(missing)));
  // Two calls, two requests: the failure itself is not remembered.
  EXPECT_EQ(texture_data_url(core(*app.state), missing), std::nullopt);
  EXPECT_EQ(textures.count("/missing.png"), 2u);
}

TEST_F(Profile, StoredNameFollowsTheProfile) {
  const McProfile profile = parse(R"({"id":"069a79f444e94726a5befca90e38aaf5","name":"Steve"})");
  const Account other{"ffffffffffffffffffffffffffffffff", "Other", 5, "u", "slim"};
  // Accounts match by uuid with the dashes ignored, and only the first match is renamed. In the
  // second case "steve" becomes "Steve", so a difference in case counts as a change, while the
  // later entry for the same player stays "Old".
  struct Case {
    const char* what;
    std::vector<Account> stored;
    std::optional<std::vector<std::string>> names_after;  // nullopt: the file is left alone
  };
  const std::vector<Case> cases = {
      {"dashed uuid, other name",
       {other, Account{kDashedId, "Old", 7, "url", std::nullopt}},
       std::vector<std::string>{"Other", "Steve"}},
      {"only the first match",
       {Account{kProfileId, "steve", 1, std::nullopt, std::nullopt},
        Account{kDashedId, "Old", 2, std::nullopt, std::nullopt}},
       std::vector<std::string>{"Steve", "Old"}},
      {"same name", {Account{kDashedId, "Steve", 1, std::nullopt, std::nullopt}}, std::nullopt},
      {"no match", {other}, std::nullopt},
  };
  const fs::path file = accounts_file(app.state->data_dir);
  for (const auto& c : cases) {
    // A form save_accounts never writes, so any write shows.
    const std::string text = accounts_text(c.stored) + "\n\n";
    write_text(file, text);
    sync_account_name(folders(*app.state), profile);
    if (!c.names_after) {
      // The two extra line breaks must survive, which shows that the file was not rewritten with
      // equal content.
      EXPECT_EQ(read_text(file), text) << c.what;
      continue;
    }
    auto after = load_accounts(app.state->data_dir);
    ASSERT_EQ(after.size(), c.stored.size()) << c.what;
    for (std::size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].name, (*c.names_after)[i]) << c.what;
      // The expected account is the stored one with just the name taken over, so a change to
      // another field fails here.
      auto expected = c.stored[i];
      expected.name = after[i].name;
      EXPECT_EQ(after[i], expected) << c.what;
    }
  }
  // With no accounts file there is nothing to rename, and the call must not create one.
  fs::remove(file);
  sync_account_name(folders(*app.state), profile);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(Profile, GetProfileRenamesTheAccountAndNamesAMissingProfile) {
  EXPECT_EQ(error_text(app.invoke("get_profile")),
            "NO_ACCOUNT: Sign in with a Microsoft account first.");
  // Stored under an old name so that the check further down can see the command write the new one.
  sign_in("Old");
  textures.serve("/skin.png", "worn");
  services.answer(kProfilePath, 200, profile_body("Steve"));
  Reply r = app.invoke("get_profile");
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(Value::parse(r.json)["skinDataUrl"], data_url("worn"));
  EXPECT_EQ(services.requests(kProfilePath).at(0).header("Authorization"),
            fmt::format("Bearer {}", kProfileToken));
  EXPECT_EQ(load_accounts(app.state->data_dir).at(0).name, "Steve");

  // A 404 means that the account has no profile and gets its own message; a 500 is reported as a
  // network error.
  services.answer(kProfilePath, 404, "");
  EXPECT_EQ(error_text(app.invoke("get_profile")), "This account has no Minecraft profile");
  services.answer(kProfilePath, 500, "");
  EXPECT_TRUE(error_text(app.invoke("get_profile")).starts_with("Network error: "));
}

TEST_F(Profile, ApplySkinChecksTheEntryBeforeTheAccount) {
  const std::string good = skin_library_entry();
  const std::string gone = skin_library_entry();
  // The index still lists this entry, so the failure comes from reading the image and is a file
  // error, not an unknown skin.
  fs::remove(app.state->data_dir / "skins" / (gone + ".png"));
  const std::string big = skin_library_entry();
  // The image is swapped after it was added, so the size has to be checked again when the skin is
  // applied.
  write_text(app.state->data_dir / "skins" / (big + ".png"), png_header(128, 128));
  // A hand-edited entry that would name a file outside the folder.
  write_text(app.state->data_dir / "skins" / ".." / "x.png", png_header(64, 64));
  auto index = read_text(app.state->data_dir / "skins" / "index.json");
  // The edited id now leads to a real image of a valid size. "Skin not found" must therefore come
  // from refusing the id and not from a missing file.
  index.replace(index.find(good), good.size(), "../x");
  write_text(app.state->data_dir / "skins" / "index.json", index);

  struct Case {
    std::string id;
    std::string error_prefix;
  };
  const std::vector<Case> cases = {
      {"0123456789abcdef0123456789abcdef", "Skin not found"},
      {"../x", "Skin not found"},
      {gone, "File error: "},
      {big, "Minecraft skins must be 64×64 or 64×32 pixels; this image is 128×128."},
  };
  for (const auto& c : cases) {
    auto text = error_text(app.invoke("apply_skin", {{"id", c.id}}));
    EXPECT_TRUE(text.starts_with(c.error_prefix)) << c.id << ": " << text;
    if (c.error_prefix == "Skin not found") {
      EXPECT_EQ(text, c.error_prefix);
    }
  }
  // A new entry is needed because the index no longer holds the id in good. It passes the skin
  // checks, so the missing account is what stops it.
  const std::string fine = skin_library_entry();
  EXPECT_EQ(error_text(app.invoke("apply_skin", {{"id", fine}})),
            "NO_ACCOUNT: Sign in with a Microsoft account first.");
  sign_in();
  // The same cases once more with an account: the errors must not change, and the count below
  // shows that no upload was sent.
  for (const auto& c : cases)
    EXPECT_TRUE(error_text(app.invoke("apply_skin", {{"id", c.id}})).starts_with(c.error_prefix));
  EXPECT_EQ(services.count(kSkinsPath), 0u);
}

TEST_F(Profile, ApplySkinUploadsTheModelAsStoredAndTheImage) {
  sign_in();
  const std::string id = skin_library_entry("slim");
  auto index = read_text(app.state->data_dir / "skins" / "index.json");
  // The upper-case model is written by hand into the index to show that the upload sends the
  // stored text unchanged.
  index.replace(index.find("\"slim\""), 6, "\"SLIM\"");
  write_text(app.state->data_dir / "skins" / "index.json", index);
  // These bytes differ from the library image, so the reply proves that the view follows the
  // service's answer and not the uploaded file.
  textures.serve("/skin.png", "what the services wear");
  services.answer(kSkinsPath, 200, profile_body());

  Reply r = app.invoke("apply_skin", {{"id", id}});
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(Value::parse(r.json)["skinDataUrl"], data_url("what the services wear"));
  EXPECT_EQ(Value::parse(r.json)["skinModel"], "slim");

  auto sent = services.requests(kSkinsPath);
  ASSERT_EQ(sent.size(), 1u);
  const auto& req = sent[0];
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.header("Authorization"), fmt::format("Bearer {}", kProfileToken));
  // The body must go out with a known length and not in chunks, so the length header has to equal
  // the bytes received.
  EXPECT_EQ(req.header("Content-Length"), std::to_string(req.body.size()));
  EXPECT_EQ(req.header("Transfer-Encoding"), std::nullopt);
  auto type = req.header("Content-Type").value_or("");
  const std::string prefix = "multipart/form-data; boundary=";
  ASSERT_TRUE(type.starts_with(prefix)) << type;
  // The boundary is read from the request's own header, so the test doesn't depend on how it was
  // chosen.
  auto parts = multipart(req.body, type.substr(prefix.size()));
  ASSERT_EQ(parts.size(), 2u) << req.body;
  EXPECT_EQ(parts[0].head, "Content-Disposition: form-data; name=\"variant\"");
  EXPECT_EQ(parts[0].data, "SLIM");
  EXPECT_EQ(parts[1].head,
            "Content-Disposition: form-data; name=\"file\"; filename=\"skin.png\"\r\n"
            "Content-Type: image/png");
  EXPECT_EQ(parts[1].data, png_header(64, 64));
}

TEST_F(Profile, ApplySkinAnswers) {
  sign_in();
  const std::string id = skin_library_entry();
  // A code without a standard reason still gives a readable text, as 499 shows. 429 has a message
  // of its own. A 204 is not a rejection, but it brings no profile to decode, so it ends as a
  // network error.
  struct Case {
    int status;
    std::string error_prefix;
  };
  const std::vector<Case> cases = {
      {400, "Mojang rejected the skin (400 Bad Request)."},
      {499, "Mojang rejected the skin (499 <unknown status code>)."},
      {429, "Mojang is rate-limiting skin changes. Wait a minute and try again."},
      {204, "Network error: "},
  };
  for (const auto& c : cases) {
    services.answer(kSkinsPath, c.status, profile_body());
    auto text = error_text(app.invoke("apply_skin", {{"id", id}}));
    EXPECT_TRUE(text.starts_with(c.error_prefix)) << c.status << ": " << text;
  }
  // A failed upload must not fall back on fetching the profile.
  EXPECT_EQ(services.count(kProfilePath), 0u);
}

TEST_F(Profile, SetCapePutsOnAnIdOrTakesTheCapeOff) {
  sign_in("Stored");
  textures.serve("/cape.png", "cape");
  const std::string worn =
      fmt::format(R"([{{"id":"c 1","state":"ACTIVE","url":"{}"}}])", textures.url("/cape.png"));
  services.answer(kCapePath, 200, profile_body("Renamed", "", worn));
  // The answer below names the player "Renamed" while the account is stored as "Stored". set_cape
  // shows the new name in its reply but leaves the accounts file alone.
  const auto accounts_before = read_text(accounts_file(app.state->data_dir));

  Reply put = app.invoke("set_cape", {{"capeId", " c 1"}});
  ASSERT_TRUE(put.ok) << put.json;
  EXPECT_EQ(Value::parse(put.json)["capes"][0]["dataUrl"], data_url("cape"));
  EXPECT_EQ(Value::parse(put.json)["name"], "Renamed");
  // A null id and a missing one both mean taking the cape off.
  for (const auto& args : {Value{{"capeId", nullptr}}, Value::object()}) {
    Reply off = app.invoke("set_cape", args);
    ASSERT_TRUE(off.ok) << off.json;
  }

  auto sent = services.requests(kCapePath);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].method, "PUT");
  // The id is passed on with its leading space; nothing is trimmed.
  EXPECT_EQ(sent[0].body, R"({"capeId":" c 1"})");
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  for (const auto& req : sent)
    EXPECT_EQ(req.header("Authorization"), fmt::format("Bearer {}", kProfileToken));
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(sent[i].method, "DELETE");
    EXPECT_EQ(sent[i].body, "");
    EXPECT_EQ(sent[i].header("Content-Type"), std::nullopt);
    EXPECT_EQ(sent[i].header("Transfer-Encoding"), std::nullopt);
    // The client may leave the length out or send 0; both say that the DELETE has no body.
    EXPECT_EQ(sent[i].header("Content-Length").value_or("0"), "0");
  }
  EXPECT_EQ(services.count(kProfilePath), 0u);
  EXPECT_EQ(read_text(accounts_file(app.state->data_dir)), accounts_before);

  for (auto [status, text] : std::vector<std::pair<int, std::string>>{
           {400, "Mojang rejected the cape change (400 Bad Request)."},
           {599, "Mojang rejected the cape change (599 <unknown status code>)."}}) {
    services.answer(kCapePath, status, profile_body());
    EXPECT_EQ(error_text(app.invoke("set_cape", {{"capeId", "c"}})), text);
  }
  // A 200 whose body lacks a name is not a profile, so the command fails even though the service
  // accepted the change.
  services.answer(kCapePath, 200, "{\"id\":\"x\"}");
  EXPECT_TRUE(error_text(app.invoke("set_cape", {})).starts_with("Network error: "));
}

TEST_F(Profile, SaveCurrentSkinDownloadsAfreshUnderTheStoredName) {
  EXPECT_EQ(error_text(app.invoke("save_current_skin")),
            "NO_ACCOUNT: Sign in with a Microsoft account first.");
  sign_in("Stored");
  const std::string skin = png_header(64, 32);
  textures.serve("/skin.png", skin);
  const std::string plain = fmt::format("http://127.0.0.1:{}/skin.png", textures.port());
  // The inactive skin comes first and points to an address that isn't served, so picking simply
  // the first entry would fail.
  services.answer(kProfilePath, 200,
                  fmt::format(R"({{"id":"{}","name":"Renamed","skins":[
        {{"id":"a","state":"INACTIVE","url":"{}/none.png"}},
        {{"id":"b","state":"ACTIVE","url":"{}","variant":"sLIm"}}]}})",
                              kProfileId, plain, plain));
  // The cache holds something else: it must not be what is saved.
  write_text(cache_of(plain), "stale");

  Reply r = app.invoke("save_current_skin");
  ASSERT_TRUE(r.ok) << r.json;
  auto view = Value::parse(r.json);
  // The name comes from the stored account and not from the profile, which says "Renamed". Here,
  // unlike in get_profile, the two may differ.
  EXPECT_EQ(view["name"], "Stored's skin");
  EXPECT_EQ(view["model"], "slim");
  EXPECT_EQ(view["dataUrl"], data_url(skin));
  // One download even though a cached file exists, and the next check shows that the fresh bytes
  // don't replace that file.
  EXPECT_EQ(textures.count("/skin.png"), 1u);
  EXPECT_EQ(read_text(cache_of(plain)), "stale");
  ASSERT_EQ(load_skin_index(app.state->data_dir).size(), 1u);
  EXPECT_EQ(load_skin_index(app.state->data_dir)[0].model, "slim");

  // A missing profile, a missing active skin and a failed download each have their own text. The
  // lower-case "active" counts as no skin set, and the download error names the address and the
  // status.
  struct Case {
    int status;
    std::string body;
    std::string error;
  };
  const std::vector<Case> cases = {
      {404, "", "No Minecraft profile"},
      {200,
       fmt::format(R"({{"id":"x","name":"n","skins":[{{"id":"a","state":"active","url":"{}"}}]}})",
                   plain),
       "This account has no skin set"},
      {200, R"({"id":"x","name":"n"})", "This account has no skin set"},
      {200,
       fmt::format(R"({{"id":"x","name":"n","skins":[{{"id":"a","state":"ACTIVE","url":"{}"}}]}})",
                   textures.url("/missing.png")),
       textures.url("/missing.png") + " returned 404 Not Found"},
  };
  for (const auto& c : cases) {
    services.answer(kProfilePath, c.status, c.body);
    EXPECT_EQ(error_text(app.invoke("save_current_skin")), c.error) << c.body;
  }
  // Still one download and one entry, both from the success above, so no failure left a half-saved
  // skin in the index.
  EXPECT_EQ(textures.count("/skin.png"), 1u);
  EXPECT_EQ(load_skin_index(app.state->data_dir).size(), 1u);
}

}  // namespace
}  // namespace quarn
