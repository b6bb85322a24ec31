#pragma once
// The player's game profile as the UI sees it, and the stored account's name
// kept in line with it.

#include <optional>
#include <string>
#include <vector>

#include "auth/profile.hpp"
#include "util/json.hpp"

namespace quarn {

struct Core;
struct Folders;

struct ProfileCapeView {
  std::string id;
  std::string alias;  // "Cape" when the services give none
  bool active = false;
  std::optional<std::string> data_url;
};

struct ProfileView {
  std::string uuid;
  std::string name;
  std::optional<std::string> skin_data_url;
  std::string skin_model;  // "slim" or "classic"
  std::vector<ProfileCapeView> capes;
};

// Compact JSON: uuid, name, skinDataUrl, skinModel, capes (id, alias,
// active, dataUrl); absent values as null.
void write_node(json::Writer& w, const ProfileCapeView& v);
std::string ts_node(json::TsSink& ts, std::type_identity<ProfileCapeView>);
void write_node(json::Writer& w, const ProfileView& v);
std::string ts_node(json::TsSink& ts, std::type_identity<ProfileView>);

// The view of a profile: the active skin's and every cape's texture through
// the texture cache, one after another. Never fails: a texture that can't be
// had is null. Blocks on the network.
ProfileView profile_view(const Core& core, McProfile profile);

// Renames the first stored account whose uuid, without dashes, is the
// profile's id, when its name differs. Every error is dropped. Takes
// accounts_file_lock().
void sync_account_name(const Folders& folders, const McProfile& profile);

}  // namespace quarn
