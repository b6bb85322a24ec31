#pragma once
// The one wiring step. Each subsystem's install step makes its own state in
// the application state, fills the seams it serves (state/seams.hpp) and
// adds its commands; install_subsystems runs them all, in order. The run
// step, the headless setup, the UI test bridge and the tests all wire
// through it.

#include "commands/router.hpp"
#include "state/app_state.hpp"

namespace quarn {

// Settings, tasks, links, backgrounds, caches.
void install_core(AppState& state, CommandTable& commands);
// Instances, their worlds and logs.
void install_instances(AppState& state, CommandTable& commands);
// Game versions, their installation and Java runtimes.
void install_versions(AppState& state, CommandTable& commands);
// Accounts and sign-in.
void install_accounts(AppState& state, CommandTable& commands);
// The game launch and the rich presence.
void install_launch(AppState& state, CommandTable& commands);
// The mod loaders: their version lists and the Forge installer.
void install_loaders(AppState& state, CommandTable& commands);
// The server list and the status ping, for the presence too.
void install_servers(AppState& state, CommandTable& commands);
// Facts of the machine and its storage, the panorama and the patch notes.
void install_system(AppState& state, CommandTable& commands);
// The content lock and the content, trash, option, pack, shader, plan and
// update commands.
void install_content(AppState& state, CommandTable& commands);
// Browsing Modrinth.
void install_modrinth(AppState& state, CommandTable& commands);
// Modpacks: installing one from Modrinth or a file, exporting an instance.
void install_modpacks(AppState& state, CommandTable& commands);
// Skins and capes: the profile, the skin library, names, OptiFine.
void install_skins(AppState& state, CommandTable& commands);
// Quarn's cosmetics service (fills the launch's proof seam).
void install_cosmetics(AppState& state, CommandTable& commands);
// Memories of play.
void install_memories(AppState& state, CommandTable& commands);
// Importing instances from other launchers.
void install_importer(AppState& state, CommandTable& commands);
// Self-update: its state, which the shell's updater operations use.
void install_update(AppState& state, CommandTable& commands);

// Call once, on a state that no command, task or loop uses yet; returns
// every command of the run. Never fails.
CommandTable install_subsystems(AppState& state);

}  // namespace quarn
