// The skin library: listing, adding from a file or a found skin, renaming,
// deleting.

#include "commands/args.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "platform/fs.hpp"
#include "skins/library.hpp"
#include "skins/skin_png.hpp"
#include "util/base64.hpp"

namespace quarn {

namespace {

struct ImportSkinArgs {
  std::string path;
  std::string name;
  std::string model;
  static ArgFields<ImportSkinArgs> fields() {
    return {arg("path", &ImportSkinArgs::path), arg("name", &ImportSkinArgs::name),
            arg("model", &ImportSkinArgs::model)};
  }
};

// Carries the image itself, as a base64 data URL, where ImportSkinArgs carries a path to read.
struct FoundSkinArgs {
  std::string name;
  std::string model;
  std::string data_url;
  static ArgFields<FoundSkinArgs> fields() {
    return {arg("name", &FoundSkinArgs::name), arg("model", &FoundSkinArgs::model),
            arg("dataUrl", &FoundSkinArgs::data_url)};
  }
};

struct EditSkinArgs {
  std::string id;
  std::string name;
  std::string model;
  static ArgFields<EditSkinArgs> fields() {
    return {arg("id", &EditSkinArgs::id), arg("name", &EditSkinArgs::name),
            arg("model", &EditSkinArgs::model)};
  }
};

// Loads the index anew on each call, so the list reflects what is stored now and not an earlier
// answer.
Result<std::vector<SkinView>> list_skins(AppState& state, const NoArgs&) {
  return skin_views(load_skin_index(state.data_dir), state.data_dir);
}

Result<SkinView> import_skin(AppState& state, const ImportSkinArgs& args) {
  // The player picked the file: it is read wherever it lies, once its size
  // shows it can be a skin, and kept only when it is a whole PNG.
  auto info = TRY(file_info(args.path));
  if (info.size > kMaxSkinBytes)
    return fail(Error::msg("That file is too big to be a Minecraft skin."));
  // The limit is given again because the file may have grown since its size was looked up.
  auto bytes = TRY(read_file(args.path, kMaxSkinBytes));
  TRY(check_skin_png(bytes));
  // check_skin_png brings its own error, while png_decodes only says yes or no, so the words are
  // supplied here.
  if (!png_decodes(bytes)) return fail(Error::msg("That file isn't a PNG image."));
  return add_saved_skin(folders(state), *state.skin_library, bytes, args.name, args.model);
}

// Takes the same last step as import_skin, with the bytes coming from the page and not from disk.
Result<SkinView> save_found_skin(AppState& state, const FoundSkinArgs& args) {
  if (!args.data_url.starts_with(kPngDataUrlPrefix))
    return fail(Error::msg("That skin couldn't be read."));
  // The prefix test above guarantees that substr starts within the text; past its end it would
  // throw. Cutting a string_view avoids copying the long text.
  auto bytes = base64_decode(std::string_view(args.data_url).substr(kPngDataUrlPrefix.size()));
  if (!bytes) return fail(Error::msg("That skin couldn't be read."));
  // The limit applies to the decoded bytes, as in import_skin. Base64 writes 3 bytes as 4
  // characters, so the URL may be about a third longer than the limit.
  if (bytes->size() > kMaxSkinBytes)
    return fail(Error::msg("That file is too big to be a Minecraft skin."));
  return add_saved_skin(folders(state), *state.skin_library, *bytes, args.name, args.model);
}

// Name and model are both required and sent together, so a change to one must repeat the other's
// present value.
Result<std::nullptr_t> update_skin(AppState& state, const EditSkinArgs& args) {
  TRY(update_saved_skin(folders(state), *state.skin_library, args.id, args.name, args.model));
  return nullptr;
}

Result<std::nullptr_t> delete_skin(AppState& state, const IdArgs& args) {
  TRY(delete_saved_skin(folders(state), *state.skin_library, args.id));
  return nullptr;
}

}  // namespace

void add_skin_library_commands(CommandTable& table) {
  table.add("list_skins", Runs::Sync, list_skins);
  table.add("import_skin", Runs::Sync, import_skin);
  table.add("update_skin", Runs::Sync, update_skin);
  table.add("delete_skin", Runs::Sync, delete_skin);
  table.add("save_found_skin", Runs::Sync, save_found_skin);
}

}  // namespace quarn
