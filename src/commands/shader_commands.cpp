// Shader packs and the active one.

#include "commands/args.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "instances/store.hpp"
#include "packs/iris_properties.hpp"
#include "packs/shader_state.hpp"

namespace quarn {

namespace {

struct ActiveShaderArgs {
  std::string id;
  std::optional<std::string> pack;
  static ArgFields<ActiveShaderArgs> fields() {
    return {arg("id", &ActiveShaderArgs::id), arg("pack", &ActiveShaderArgs::pack)};
  }
};

Result<ShaderState> shader_state(AppState& state, const IdArgs& args) {
  auto instance = TRY(load_instance(folders(state), args.id));
  return read_shader_state(folders(state), instance);
}

// Unlike the game's options, the shader mods read this file while the game
// runs and don't write it back on exit, so a running game is no reason to
// refuse.
Result<std::nullptr_t> set_active_shader(AppState& state, const ActiveShaderArgs& args) {
  auto instance = TRY(load_instance(folders(state), args.id));
  if (args.pack) TRY(check_shader_pack_name(*args.pack));
  const auto file = iris_properties_path(folders(state), instance);
  auto list = TRY(read_properties_to_change(file));
  choose_shader_pack(list, args.pack);
  TRY(write_properties_file(file, list));
  return nullptr;
}

}  // namespace

void add_shader_commands(CommandTable& table) {
  table.add("shader_state", Runs::Sync, shader_state);
  table.add("set_active_shader", Runs::Sync, set_active_shader);
}

}  // namespace quarn
