#pragma once
// The command families. Each adds its commands to a table and does nothing
// else; the install steps (app/subsystems.cpp) choose which a run has.

#include "commands/router.hpp"

namespace quarn {

void add_settings_commands(CommandTable& table);
void add_task_commands(CommandTable& table);
void add_link_commands(CommandTable& table);
void add_background_commands(CommandTable& table);
void add_cache_commands(CommandTable& table);
void add_instance_commands(CommandTable& table);
void add_world_commands(CommandTable& table);
void add_log_commands(CommandTable& table);
void add_version_commands(CommandTable& table);
void add_java_commands(CommandTable& table);
void add_account_commands(CommandTable& table);
void add_game_commands(CommandTable& table);
void add_loader_commands(CommandTable& table);
void add_server_commands(CommandTable& table);
void add_ping_commands(CommandTable& table);
void add_system_commands(CommandTable& table);
void add_launcher_content_commands(CommandTable& table);
void add_content_commands(CommandTable& table);
void add_trash_commands(CommandTable& table);
void add_pack_commands(CommandTable& table);
void add_shader_commands(CommandTable& table);
void add_plan_commands(CommandTable& table);
void add_apply_plan_commands(CommandTable& table);
void add_update_commands(CommandTable& table);
void add_modrinth_commands(CommandTable& table);
void add_modpack_commands(CommandTable& table);
void add_skin_library_commands(CommandTable& table);
void add_skin_commands(CommandTable& table);
void add_name_commands(CommandTable& table);
void add_skin_finder_commands(CommandTable& table);
void add_optifine_commands(CommandTable& table);
void add_cosmetics_commands(CommandTable& table);
void add_memory_commands(CommandTable& table);
void add_import_commands(CommandTable& table);
// The shell's own operations ("shell:…"), which the window's bridge adds to
// the state's commands.
void add_shell_commands(CommandTable& table);

}  // namespace quarn
