#include "skins/profile_view.hpp"

#include <algorithm>
#include <mutex>

#include "auth/accounts.hpp"
#include "skins/skin_variant.hpp"
#include "skins/textures.hpp"
#include "state/core.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

std::string without_dashes(std::string_view id) {
  std::string out;
  out.reserve(id.size());
  for (char c : id)
    if (c != '-') out.push_back(c);
  return out;
}

}  // namespace

std::string skin_model_of(const McSkin* skin) {
  return skin && skin->variant && ascii_iequals(*skin->variant, "slim") ? "slim" : "classic";
}

std::string serialize_profile_view(const ProfileView& view) {
  json::Writer w;
  w.begin_object();
  w.key("uuid").value(view.uuid);
  w.key("name").value(view.name);
  w.key("skinDataUrl").value(view.skin_data_url);
  w.key("skinModel").value(view.skin_model);
  w.key("capes").begin_array();
  for (const auto& cape : view.capes) {
    w.begin_object();
    w.key("id").value(cape.id);
    w.key("alias").value(cape.alias);
    w.key("active").value(cape.active);
    w.key("dataUrl").value(cape.data_url);
    w.end_object();
  }
  w.end_array();
  w.end_object();
  return w.take();
}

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
    cv.active = cape.state == "ACTIVE";
    cv.data_url = texture_data_url(core, cape.url);
    view.capes.push_back(std::move(cv));
  }
  view.uuid = std::move(profile.id);
  view.name = std::move(profile.name);
  return view;
}

void sync_account_name(const Folders& folders, const McProfile& profile) {
  std::lock_guard lock(accounts_file_lock());
  auto accounts = load_accounts(folders.data_dir);
  auto id = without_dashes(profile.id);
  auto match = std::find_if(accounts.begin(), accounts.end(),
                            [&](const Account& a) { return without_dashes(a.uuid) == id; });
  if (match == accounts.end() || match->name == profile.name) return;
  match->name = profile.name;
  (void)save_accounts(folders.data_dir, accounts);
}

}  // namespace quarn
