/*
 * Creates instances on disk and checks edits to existing ones. The three public creation calls
 * meet in create_in_claimed_folder, which validates the request, claims a folder, fills it and
 * saves the record; its flag decides whether the folder is marked as unfinished on the way.
 * Requests arriving as JSON are read with one field table, which ts_node shares.
 * apply_instance_edit works only on the records it is given, so saving its result is up to the
 * caller.
 */
#include "instances/create.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "instances/store.hpp"
#include "platform/folders.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

// Loader version and icon are optional members and may be left out of an object. A field added
// here also changes the length the array form needs, and the number written out in
// create_request_from_node's message must follow.
const std::vector<json::Field<CreateInstance>>& create_request_fields() {
  static const std::vector<json::Field<CreateInstance>> fields = {
      json::field("name", &CreateInstance::name, true),
      json::field("gameVersion", &CreateInstance::game_version, true),
      json::field("loader", &CreateInstance::loader, true),
      json::field("loaderVersion", &CreateInstance::loader_version),
      json::field("icon", &CreateInstance::icon),
  };
  return fields;
}

}  // namespace

std::string ts_node(json::TsSink& ts, std::type_identity<CreateInstance>) {
  return json::ts_read_record(ts, "CreateInstance", create_request_fields());
}

json::ReadResult<CreateInstance> create_request_from_node(const json::Node& node, json::Road road) {
  const auto& fields = create_request_fields();
  // In array form every value must be there, the optional ones included.
  if (node.type == json::Node::Type::Array && node.items.size() < fields.size())
    return std::unexpected(json::ReadError{
        fmt::format("invalid length {}, expected struct CreateInstance with 5 elements",
                    node.items.size()),
        node.end, road});
  return json::read_record(node, road, "struct CreateInstance", CreateInstance{}, fields);
}

Result<Instance> create_instance(const Folders& folders, const CreateInstance& request) {
  auto created = TRY(create_instance_claimed(folders, request));
  return std::move(created.instance);
}

namespace {

Result<CreatedInstance> create_in_claimed_folder(const Folders& folders,
                                                 const CreateInstance& request, bool unfinished) {
  // Trimmed twice, because cutting a long name can leave white space at its new end. The view in
  // name points into cut, which therefore has to stay alive as long as name is used.
  const std::string cut = cut_instance_name(trim_unicode_ws(request.name));
  std::string_view name = trim_unicode_ws(cut);
  if (name.empty()) return fail(Error::msg("Give the instance a name."));
  if (is_blank(request.game_version)) return fail(Error::msg("Choose a Minecraft version."));
  if (!is_known_loader(request.loader))
    return fail(Error::msg(fmt::format("Unsupported mod loader '{}'.", request.loader)));

  // Comes after the checks, so a refused request leaves no folder behind.
  auto claimed = TRY(claim_instance_folder(folders, name));
  // Owned from here, a marked folder is no instance anyone could open: any
  // failure below removes it.
  std::optional<UnfinishedInstance> mark;
  if (unfinished) mark.emplace(TRY(UnfinishedInstance::mark(claimed.folder)));
  Instance i = instance_default();
  i.id = claimed.id;
  i.name = std::string(name);
  i.icon = request.icon.value_or("grass");
  i.game_version = request.game_version;
  i.loader = request.loader;
  // Vanilla has no loader version, so one sent along with it is dropped.
  if (request.loader != "vanilla") i.loader_version = request.loader_version;

  auto made = [&]() -> Status {
    const fs::path game = claimed.folder / "minecraft";
    // The game folder must exist or creation fails, while the subfolders are best effort and their
    // errors are ignored. The record is saved last, so it is written only once the game folder is
    // there.
    TRY(make_dirs(game));
    for (const char* sub :
         {"mods", "resourcepacks", "shaderpacks", "saves", "config", "screenshots"})
      (void)make_dirs(game / sub);
    return save_instance_in(claimed.folder, i);
  }();
  if (!made) return fail(made.error());
  // The mark moves out with the result, so from here the caller holds it and has to finish it.
  return CreatedInstance{std::move(i), std::move(claimed.folder), std::move(mark)};
}

}  // namespace

Result<CreatedInstance> create_instance_claimed(const Folders& folders,
                                                const CreateInstance& request) {
  return create_in_claimed_folder(folders, request, false);
}

Result<CreatedInstance> create_unfinished_instance(const Folders& folders,
                                                   const CreateInstance& request) {
  return create_in_claimed_folder(folders, request, true);
}

MemoryBounds memory_bounds(std::uint64_t total_bytes) {
  std::uint64_t total_mib = total_bytes / (1024 * 1024);
  // The test keeps the unsigned subtraction from wrapping on small machines. 16384 MiB gives an
  // upper bound of 15360; 1536 MiB leaves 512 spare, which is raised to 1024.
  std::uint64_t spare = total_mib > 1024 ? total_mib - 1024 : 0;
  return MemoryBounds{512, std::max<std::uint64_t>(spare, 1024)};
}

Result<Instance> apply_instance_edit(const Instance& stored, Instance edit,
                                     const MemoryBounds& bounds) {
  if (is_blank(edit.name)) return fail(Error::msg("The instance name can't be empty."));
  edit.name = cut_instance_name(edit.name);
  if (!is_known_loader(edit.loader)) return fail(Error::msg("Unsupported mod loader."));
  // Both bounds are allowed values, and an edit without a memory setting passes.
  if (edit.memory_mb && (*edit.memory_mb < bounds.min_mb || *edit.memory_mb > bounds.max_mb))
    return fail(Error::msg(
        fmt::format("Memory must be between 512 MB and {} MB on this computer.", bounds.max_mb)));
  // Whatever the edit carries in these fields is overwritten, so a stale or altered copy from the
  // UI can't change them.
  edit.last_played = stored.last_played;
  edit.created_at = stored.created_at;
  edit.play_time_secs = stored.play_time_secs;
  edit.modpack = stored.modpack;
  edit.imported_from = stored.imported_from;
  const bool same_version = edit.game_version == stored.game_version &&
                            edit.loader == stored.loader &&
                            edit.loader_version == stored.loader_version;
  // The installed version holds only while game version, loader and loader version all match the
  // stored ones. Changing any of them, even from no loader version to a given one, clears it.
  edit.installed_version = same_version ? stored.installed_version : std::nullopt;
  return edit;
}

}  // namespace quarn
