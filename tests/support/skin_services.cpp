/*
 * Plays the profile side of the game services against a small in-memory account. Requests reach
 * serve() through the hook installed on the sign-in server, while a test steers the same account
 * through order(). Both take m_, since they may run on different threads, and profile_json()
 * relies on its caller holding it. The fields keep bare texture names; texture() turns them into
 * addresses on files_, so a picture has to be served there under the name that a reply mentions.
 * The destructor takes the hook back, so the sign-in services must outlive this object.
 */
#include "support/skin_services.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "support/test_png.hpp"
#include "util/base64.hpp"
#include "util/text.hpp"

namespace quarn::testing {

using json::Value;

const std::vector<std::string> kKnownPlayers = {"Notch", "jeb_", "Dinnerbone", "Grian", "Alex"};

namespace {

// A made-up id for each known player.
std::string player_uuid(std::size_t n) {
  // The index is added to a fixed base and padded to 32 hex digits: player 1 gets 24 zeros
  // followed by a11ce001. Lookup replies and session profiles both derive the id here, which is
  // what ties them together.
  return fmt::format("{:032x}", 0xa11ce000 + n);
}

std::string data_url(const std::string& png) {
  return "data:image/png;base64," + base64_encode(png);
}

// A cape texture of `frames` frames stacked from the top, each its own shade.
std::string cape_strip(std::uint32_t frames, std::uint32_t rgb) {
  return rgba_png(64, 32 * frames, [=](std::uint32_t x, std::uint32_t y) {
    // The shade goes into the green byte. With rgb 0x3050c0, a pixel at y = 40 and x = 20 lies in
    // frame 1, so shade is 0x30 and green becomes 0x80; at x = 5 the extra 0x40 makes it 0xC0. The
    // strip on the left gives a frame an edge to recognise.
    const std::uint32_t shade = (y / 32) * 0x30 + (x < 12 ? 0x40 : 0);
    return ((rgb + (shade << 8)) << 8) | 0xFF;
  });
}

Value preset(const char* slug, const char* name, std::uint32_t frames, std::uint32_t rgb) {
  // The declared size has to match the strip that cape_strip() paints: four frames give 64 × 128.
  return {{"slug", slug},
          {"name", name},
          {"cape",
           {{"id", std::string("preset-") + slug},
            {"url", data_url(cape_strip(frames, rgb))},
            {"w", 64},
            {"h", 32 * frames},
            {"frames", frames},
            {"delay", 120}}}};
}

// The skin upload's picture, out of its multipart body.
std::string uploaded_png(const std::string& body) {
  // The PNG signature marks the start, so the part's headers needn't be parsed. The picture ends
  // before the next boundary line, or with the body when none follows; without a signature the
  // result is empty, which serve() answers with 400.
  const auto start = body.find("\x89PNG");
  if (start == std::string::npos) return {};
  const auto end = body.find("\r\n--", start);
  return body.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

SkinServices::SkinServices(SignInServices& sign_in) : sign_in_(sign_in) {
  // The pictures that orders can switch to are served from the start, so an order has only names
  // to change.
  files_.serve("/textures/steve.png", skin_png(0x3a6ea5ff, 0xd9a77fff));
  files_.serve("/textures/steve-elsewhere.png", skin_png(0x9b2d30ff, 0xd9a77fff));
  files_.serve("/textures/cape-migrator.png", solid_png(64, 32, 0x2f8f4fff));
  files_.serve("/textures/cape-vanilla.png", solid_png(64, 32, 0xc9b037ff));
  // OptiFine's capes come in the bare 46 × 22 layout.
  files_.serve("/capes/Steve.png", solid_png(46, 22, 0x7a3fb0ff));
  files_.serve("/links/Fancy_Skin.png", skin_png(0x2aa198ff, 0xf0c8a0ff));
  for (std::size_t i = 0; i < kKnownPlayers.size(); ++i) {
    // Each player's body colour differs from the previous one by 0x21 in red and 0x10 in green,
    // from 0x404040 for the first to 0xc48040 for the fifth. The file name is in lower case
    // because set_player() builds the address that way.
    files_.serve("/textures/player-" + ascii_lower(kKnownPlayers[i]) + ".png",
                 skin_png(0x404040ff + static_cast<std::uint32_t>(i) * 0x21100000, 0xe0b090ff));
    set_player(kKnownPlayers[i], false);
  }
  cosmetics_.set_presets(Value::array(
      {preset("aurora", "Aurora", 4, 0x3050c0), preset("ember", "Ember", 1, 0xc04020)}));
  cosmetics_.inline_uploads();
  // The hook comes last: from here on a request may arrive on the server's thread and needs the
  // files and players set up above.
  sign_in_.serve_profile_side([this](const RawRequest& req) { return serve(req); });
}

SkinServices::~SkinServices() {
  // An empty hook replaces the one that captured this object, which would otherwise be called
  // after the members are gone.
  sign_in_.serve_profile_side({});
}

void SkinServices::set_player(const std::string& name, bool default_skin) {
  // A name that isn't in the list gives the index past its end, here 5, and so an id that no
  // lookup hands out.
  const auto at =
      std::find(kKnownPlayers.begin(), kKnownPlayers.end(), name) - kKnownPlayers.begin();
  // A default skin is expressed by leaving SKIN out, which yields an empty textures object. One
  // player carries the slim model, so tests meet both arm widths.
  const std::string skin =
      default_skin ? ""
                   : fmt::format(R"("SKIN":{{"url":"{}"{}}})",
                                 texture("player-" + ascii_lower(name) + ".png"),
                                 name == "jeb_" ? R"(,"metadata":{"model":"slim"})" : "");
  sessions_.set_textures(player_uuid(at), R"({"textures":{)" + skin + "}}");
}

bool SkinServices::order(const Value& o) {
  if (!o.is_object()) return false;
  // set_player() doesn't take m_ itself, so it can be called below with the lock held.
  std::lock_guard lock(m_);
  // The first key that matches decides and further keys are ignored. For this order and the next
  // the key's presence is enough; its value isn't read.
  if (o.contains("skinProfile")) {
    skin_ = "steve.png";
    capes_ = true;
    active_cape_ = "cape-migrator";
  } else if (o.contains("changeSkinOnService")) {
    skin_ = "steve-elsewhere.png";
  } else if (o.contains("defaultSkinPlayers") && o["defaultSkinPlayers"].is_array()) {
    // Entries that aren't strings are skipped, and the order still counts as carried out.
    for (const auto& n : o["defaultSkinPlayers"])
      if (n.is_string()) set_player(n.get<std::string>(), true);
  } else if (o.contains("limitNameChecks")) {
    // A value that isn't a boolean lifts the limit, just as false does.
    limited_ = o["limitNameChecks"].is_boolean() && o["limitNameChecks"].get<bool>();
  } else {
    return false;
  }
  return true;
}

std::string SkinServices::profile_json() const {
  Value skins = Value::array();
  // Without a skin the array stays empty but is still sent.
  if (!skin_.empty())
    skins.push_back(
        {{"id", "skin-1"}, {"state", "ACTIVE"}, {"url", texture(skin_)}, {"variant", variant_}});
  Value capes = Value::array();
  // Both capes appear together once the skinProfile order has come. An active_cape_ that is empty
  // or names neither leaves both INACTIVE.
  if (capes_)
    for (const auto& [id, alias] :
         {std::pair{"cape-migrator", "Migrator"}, std::pair{"cape-vanilla", "Vanilla"}})
      capes.push_back({{"id", id},
                       {"state", active_cape_ == id ? "ACTIVE" : "INACTIVE"},
                       {"url", texture(std::string(id) + ".png")},
                       {"alias", alias}});
  return Value{{"id", kProfileId}, {"name", name_}, {"skins", skins}, {"capes", capes}}.dump();
}

RawReply SkinServices::serve(const RawRequest& req) {
  std::lock_guard lock(m_);
  // The query is cut off before matching; without a question mark find() gives npos and the whole
  // target stays.
  const std::string path = req.target.substr(0, req.target.find('?'));
  auto json_reply = [](int status, std::string body) {
    RawReply r = RawReply::text(status, std::move(body));
    r.headers = {{"Content-Type", "application/json"}};
    return r;
  };
  if (path == kCertificatesPath) return json_reply(200, certificates_json());
  if (path == "/minecraft/profile" && req.method == "GET") return json_reply(200, profile_json());
  if (path == "/minecraft/profile/skins" && req.method == "POST") {
    const std::string png = uploaded_png(req.body);
    if (png.empty()) return json_reply(400, R"({"errorMessage":"no picture"})");
    // The counter gives each upload a new address, uploaded-1.png and then uploaded-2.png, so a
    // client that caches by address fetches the new picture.
    skin_ = fmt::format("uploaded-{}.png", ++uploads_);
    // The form isn't parsed: the word anywhere in the body selects the slim variant.
    variant_ = req.body.find("slim") != std::string::npos ? "SLIM" : "CLASSIC";
    // The file is put in place before the reply that names it goes out.
    files_.serve("/textures/" + skin_, png);
    return json_reply(200, profile_json());
  }
  // DELETE takes the cape off; other methods choose one. A body that doesn't parse or has no
  // capeId leaves the choice as it was and still gets the profile.
  if (path == "/minecraft/profile/capes/active") {
    if (req.method == "DELETE")
      active_cape_.clear();
    else if (auto body = json::parse_value(req.body); body && body->contains("capeId"))
      active_cape_ = (*body)["capeId"].get<std::string>();
    return json_reply(200, profile_json());
  }
  if (path == "/minecraft/profile/namechange")
    return json_reply(200, R"({"changedAt":"2020-01-01T00:00:00Z","nameChangeAllowed":true})");
  // The final slash keeps the namechange path above from matching this prefix.
  constexpr std::string_view kName = "/minecraft/profile/name/";
  if (path.starts_with(kName)) {
    std::string wanted = path.substr(kName.size());
    if (wanted.ends_with("/available")) {
      // The limit is tested before the name, so it hits free and taken names alike, but not the
      // PUT below.
      if (limited_) return json_reply(429, "{}");
      wanted.resize(wanted.size() - std::string_view("/available").size());
      // Case doesn't count, so "ALEX" is a duplicate, and so is the player's own current name.
      const bool taken = ascii_lower(wanted) == "alex" || ascii_lower(wanted) == ascii_lower(name_);
      return json_reply(200,
                        fmt::format(R"({{"status":"{}"}})", taken ? "DUPLICATE" : "AVAILABLE"));
    }
    if (req.method == "PUT") {
      // The name is taken as it stands, without the duplicate test, and later checks compare
      // against it.
      name_ = wanted;
      return json_reply(200, profile_json());
    }
  }
  constexpr std::string_view kLookup = "/minecraft/profile/lookup/name/";
  if (path.starts_with(kLookup)) {
    // The search ignores case, but the reply carries the spelling from kKnownPlayers: asking for
    // "notch" returns "Notch".
    const std::string wanted = ascii_lower(path.substr(kLookup.size()));
    for (std::size_t i = 0; i < kKnownPlayers.size(); ++i)
      if (ascii_lower(kKnownPlayers[i]) == wanted)
        return json_reply(
            200, fmt::format(R"({{"id":"{}","name":"{}"}})", player_uuid(i), kKnownPlayers[i]));
    return json_reply(404, R"({"errorMessage":"Couldn't find any profile with name"})");
  }
  return json_reply(404, R"({"errorMessage":"no such path"})");
}

Value SkinServices::endpoints() const {
  // One host serves both the textures and the OptiFine capes, told apart by the /textures/ and
  // /capes/ paths.
  const std::string tls = fmt::format("https://127.0.0.1:{}", files_.port());
  return {{"minecraftServices", sign_in_.url("")},
          {"sessionServer", sessions_.url("")},
          {"textures", tls},
          {"optifine", tls},
          {"cosmetics", Value::parse(cosmetics_.endpoints_json())["cosmetics"]}};
}

}  // namespace quarn::testing
