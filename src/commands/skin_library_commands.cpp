// The skin library: listing, adding from a file or a found skin, renaming,
// deleting.

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "commands/replies.hpp"
#include "platform/fs.hpp"
#include "skins/library.hpp"
#include "skins/skin_png.hpp"
#include "util/base64.hpp"

namespace quarn {

namespace {

Result<std::string> list_skins(AppState& state, const Args&) {
  return skin_views_json(skin_views(load_skin_index(state.data_dir), state.data_dir));
}

Result<std::string> import_skin(AppState& state, const Args& args) {
  auto path = TRY(args.text("path"));
  auto name = TRY(args.text("name"));
  auto model = TRY(args.text("model"));
  // The player picked the file: it is read wherever it lies, once its size
  // shows it can be a skin, and kept only when it is a whole PNG.
  auto info = TRY(file_info(path));
  if (info.size > kMaxSkinBytes)
    return fail(Error::msg("That file is too big to be a Minecraft skin."));
  auto bytes = TRY(read_file(path, kMaxSkinBytes));
  TRY(check_skin_png(bytes));
  if (!png_decodes(bytes)) return fail(Error::msg("That file isn't a PNG image."));
  auto view = TRY(add_saved_skin(folders(state), *state.skin_library, bytes, name, model));
  return skin_view_json(view);
}

Result<std::string> save_found_skin(AppState& state, const Args& args) {
  auto name = TRY(args.text("name"));
  auto model = TRY(args.text("model"));
  auto data_url = TRY(args.text("dataUrl"));
  if (!data_url.starts_with(kPngDataUrlPrefix))
    return fail(Error::msg("That skin couldn't be read."));
  auto bytes = base64_decode(std::string_view(data_url).substr(kPngDataUrlPrefix.size()));
  if (!bytes) return fail(Error::msg("That skin couldn't be read."));
  if (bytes->size() > kMaxSkinBytes)
    return fail(Error::msg("That file is too big to be a Minecraft skin."));
  auto view = TRY(add_saved_skin(folders(state), *state.skin_library, *bytes, name, model));
  return skin_view_json(view);
}

Result<std::string> update_skin(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto name = TRY(args.text("name"));
  auto model = TRY(args.text("model"));
  TRY(update_saved_skin(folders(state), *state.skin_library, id, name, model));
  return null_reply();
}

Result<std::string> delete_skin(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  TRY(delete_saved_skin(folders(state), *state.skin_library, id));
  return null_reply();
}

}  // namespace

void add_skin_library_commands(CommandTable& table) {
  const auto id = arg<std::string>("id");
  const auto name = arg<std::string>("name");
  const auto model = arg<std::string>("model");
  table.add("list_skins", Runs::Sync, list_skins, {returns<std::vector<SkinView>>()});
  table.add("import_skin", Runs::Sync, import_skin,
            {returns<SkinView>(), {arg<std::string>("path"), name, model}});
  table.add("update_skin", Runs::Sync, update_skin, {returns<std::nullptr_t>(), {id, name, model}});
  table.add("delete_skin", Runs::Sync, delete_skin, {returns<std::nullptr_t>(), {id}});
  table.add("save_found_skin", Runs::Sync, save_found_skin,
            {returns<SkinView>(), {name, model, arg<std::string>("dataUrl")}});
}

}  // namespace quarn
