/*
 * Turns a game profile into the view the UI gets and brings the stored account's name in line with
 * it. The view is filled from a profile it may take apart, with textures looked up through the
 * core on the way. The rename is separate and works on the accounts file under its lock.
 */
#include "skins/profile_view.hpp"

#include <algorithm>
#include <mutex>

#include "auth/accounts.hpp"
#include "skins/library.hpp"
#include "skins/skin_variant.hpp"
#include "skins/textures.hpp"
#include "state/core.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

// Lets ids be compared whether or not they are written with dashes: "12-ab" and "12ab" both give
// "12ab".
std::string without_dashes(std::string_view id) {
  std::string out;
  out.reserve(id.size());
  for (char c : id)
    if (c != '-') out.push_back(c);
  return out;
}

}  // namespace

// Gives "classic" for no skin, no variant or an unknown variant. Case doesn't matter, so "SLIM" is
// "slim".
std::string skin_model_of(const McSkin* skin) {
  return skin && skin->variant && ascii_iequals(*skin->variant, "slim") ? "slim" : "classic";
}

namespace {

const std::vector<json::Field<ProfileCapeView>>& cape_view_fields() {
  static const std::vector<json::Field<ProfileCapeView>> fields{
      json::field("id", &ProfileCapeView::id),
      json::field("alias", &ProfileCapeView::alias),
      json::field("active", &ProfileCapeView::active),
      json::field("dataUrl", &ProfileCapeView::data_url),
  };
  return fields;
}

const std::vector<json::Field<ProfileView>>& profile_view_fields() {
  static const std::vector<json::Field<ProfileView>> fields{
      json::field("uuid", &ProfileView::uuid),
      json::field("name", &ProfileView::name),
      json::field("skinDataUrl", &ProfileView::skin_data_url),
      json::typed(json::field("skinModel", &ProfileView::skin_model),
                  json::ts_literals_of(kSkinModels)),
      json::field("capes", &ProfileView::capes),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const ProfileCapeView& v) {
  json::write_record(w, v, cape_view_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<ProfileCapeView>) {
  return json::ts_record(ts, "ProfileCapeView", cape_view_fields());
}

void write_node(json::Writer& w, const ProfileView& v) {
  json::write_record(w, v, profile_view_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<ProfileView>) {
  return json::ts_record(ts, "ProfileView", profile_view_fields());
}

// Takes the profile by value so that its strings can be moved into the view. The active skin is
// read first, before anything is moved out.
ProfileView profile_view(const Core& core, McProfile profile) {
  ProfileView view;
  const McSkin* skin = active_skin(profile);
  if (skin) view.skin_data_url = texture_data_url(core, skin->url);
  view.skin_model = skin_model_of(skin);
  view.capes.reserve(profile.capes.size());
  for (auto& cape : profile.capes) {
    ProfileCapeView cv;
    cv.id = std::move(cape.id);
    cv.alias = cape.alias ? std::move(*cape.alias) : "Cape";
    // An exact match, unlike the skin's variant: "active" would not count.
    cv.active = cape.state == "ACTIVE";
    cv.data_url = texture_data_url(core, cape.url);
    view.capes.push_back(std::move(cv));
  }
  view.uuid = std::move(profile.id);
  view.name = std::move(profile.name);
  return view;
}

void sync_account_name(const Folders& folders, const McProfile& profile) {
  // Held from the load to the save. Released in between, it would let another holder's change to
  // the file be overwritten by this older copy.
  std::lock_guard lock(accounts_file_lock());
  auto accounts = load_accounts(folders.data_dir);
  auto id = without_dashes(profile.id);
  auto match = std::find_if(accounts.begin(), accounts.end(),
                            [&](const Account& a) { return without_dashes(a.uuid) == id; });
  // An account that isn't stored, or whose name is already right, leaves the file unwritten.
  if (match == accounts.end() || match->name == profile.name) return;
  match->name = profile.name;
  (void)save_accounts(folders.data_dir, accounts);
}

}  // namespace quarn
