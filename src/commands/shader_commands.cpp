// Shader packs and the active one.

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "commands/replies.hpp"
#include "instances/store.hpp"
#include "packs/iris_properties.hpp"
#include "packs/shader_state.hpp"

namespace quarn {

namespace {

Result<std::string> shader_state(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto instance = TRY(load_instance(folders(state), id));
  return shader_state_json(read_shader_state(folders(state), instance));
}

// Unlike the game's options, the shader mods read this file while the game
// runs and don't write it back on exit, so a running game is no reason to
// refuse.
Result<std::string> set_active_shader(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto pack = TRY(args.opt_text("pack"));
  auto instance = TRY(load_instance(folders(state), id));
  if (pack) TRY(check_shader_pack_name(*pack));
  const auto file = iris_properties_path(folders(state), instance);
  auto list = TRY(read_properties_to_change(file));
  choose_shader_pack(list, pack);
  TRY(write_properties_file(file, list));
  return null_reply();
}

}  // namespace

void add_shader_commands(CommandTable& table) {
  const auto id = arg<std::string>("id");
  table.add("shader_state", Runs::Sync, shader_state, {returns<ShaderState>(), {id}});
  table.add("set_active_shader", Runs::Sync, set_active_shader,
            {returns<std::nullptr_t>(), {id, arg<std::optional<std::string>>("pack")}});
}

}  // namespace quarn
