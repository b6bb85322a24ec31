/*
 * Assembles the program's command table by passing one table through each subsystem's register
 * function.
 */
#include "lib/commands/all.hpp"

namespace quarn {

const CommandTable& command_table() {
  // The initialiser runs once, on the first call, even with several threads calling. A register
  // function must not call command_table() itself, as that would re-enter the unfinished
  // initialisation.
  static const CommandTable table = [] {
    CommandTable t;
    register_settings_commands(t);
    register_task_commands(t);
    register_account_commands(t);
    register_version_commands(t);
    register_java_commands(t);
    register_instance_commands(t);
    register_world_commands(t);
    register_log_commands(t);
    register_game_commands(t);
    register_background_commands(t);
    register_link_commands(t);
    register_cache_commands(t);
    return t;
  }();
  return table;
}

}  // namespace quarn
