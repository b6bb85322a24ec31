#pragma once

#include "lib/router.hpp"

namespace quarn {

// The table of every built command, assembled once. Each register function
// also fills its subsystem's hooks in neighbours(), so call this before the
// setup step runs.
const CommandTable& command_table();

void register_settings_commands(CommandTable& table);
void register_task_commands(CommandTable& table);
void register_account_commands(CommandTable& table);
void register_version_commands(CommandTable& table);
void register_java_commands(CommandTable& table);
void register_instance_commands(CommandTable& table);
void register_world_commands(CommandTable& table);
void register_log_commands(CommandTable& table);
void register_game_commands(CommandTable& table);
void register_background_commands(CommandTable& table);
void register_link_commands(CommandTable& table);
void register_cache_commands(CommandTable& table);

}  // namespace quarn
