/*
 * Builds the per-subsystem state, fills the seams with callables and gathers the commands into one
 * table. The callables capture shared pointers taken from the state at wiring time, so what they
 * capture must be set before their step runs and replacing it later has no effect on them.
 * setup_app therefore sets the featured servers before calling install_subsystems, and overrides
 * the update key after it, once the updater exists.
 */
#include "app/subsystems.hpp"

#include "auth/device_code.hpp"
#include "capture/cut_clip.hpp"
#include "capture/record_clips.hpp"
#include "capture/screenshot.hpp"
#include "commands/families.hpp"
#include "commands/test_commands.hpp"
#include "content/content_lock.hpp"
#include "cosmetics/identity_proof.hpp"
#include "cosmetics/proof_seam.hpp"
#include "cosmetics/session_token.hpp"
#include "importer/importer_state.hpp"
#include "memories/advancement_matchers.hpp"
#include "memories/advancement_memories.hpp"
#include "memories/current_world.hpp"
#include "memories/media_seam.hpp"
#include "memories/recording.hpp"
#include "minecraft/forge/install_forge.hpp"
#include "minecraft/install/loader_seam.hpp"
#include "minecraft/launch/memory_seam.hpp"
#include "minecraft/loaders/loader_lists.hpp"
#include "minecraft/manifest/manifest.hpp"
#include "presence/presence_state.hpp"
#include "servers/address.hpp"
#include "servers/ping.hpp"
#include "servers/server_list.hpp"
#include "servers/server_seam.hpp"
#include "skins/library.hpp"
#include "update/updater.hpp"

namespace quarn {

// The state goes unnamed in steps that only add commands; the parameter keeps the steps'
// signatures alike.
void install_core(AppState&, CommandTable& commands) {
  add_settings_commands(commands);
  add_task_commands(commands);
  add_link_commands(commands);
  add_background_commands(commands);
  add_cache_commands(commands);
}

void install_instances(AppState&, CommandTable& commands) {
  add_instance_commands(commands);
  add_world_commands(commands);
  add_log_commands(commands);
}

void install_versions(AppState& state, CommandTable& commands) {
  state.manifest_cache = std::make_shared<ManifestCache>();
  add_version_commands(commands);
  add_java_commands(commands);
}

void install_accounts(AppState& state, CommandTable& commands) {
  state.sign_in = std::make_shared<SignInState>();
  add_account_commands(commands);
}

void install_launch(AppState& state, CommandTable& commands) {
  // Has to exist before setup_app starts the presence loop, and handle_exit later clears the
  // presence through this same object.
  state.presence = std::make_shared<PresenceState>();
  add_game_commands(commands);
}

void install_loaders(AppState& state, CommandTable& commands) {
  auto seam = std::make_shared<LoaderSeam>();
  seam->fetch_loader_versions = fetch_loader_version_list;
  // One lock per version folder for every install of this run.
  seam->install_forge = [locks = std::make_shared<KeyedLocks>()](
                            std::string_view loader, std::string_view game_version,
                            std::string_view loader_version, const std::filesystem::path& java,
                            const std::filesystem::path& client_jar, const Core& core,
                            const TaskHandle& task) {
    // The views need explicit conversions, because a string_view doesn't turn into a std::string
    // implicitly.
    ForgeRequest request{std::string(loader), std::string(game_version),
                         std::string(loader_version), java, client_jar};
    // The lock set was made once, when the lambda was created, and is held by shared pointer, so
    // copies of the callable still lock against each other.
    return install_forge_version(core, task, request, *locks);
  };
  // Moved into the state only after its functions are set, so the state doesn't hold a half-filled
  // seam.
  state.seams.loaders = std::move(seam);
  add_loader_commands(commands);
}

void install_servers(AppState& state, CommandTable& commands) {
  auto seam = std::make_shared<ServerSeam>();
  // Captures the table pointer as it is now, not the state. It may be null, which stands for the
  // program's own featured servers; the list itself is put together anew on each call from the
  // data folder it is given.
  seam->server_entries = [table = state.featured_servers](const std::filesystem::path& data_dir) {
    std::vector<KnownServer> known;
    for (auto& [name, address] : known_servers(data_dir, featured_servers(table.get())))
      known.push_back({std::move(name), std::move(address)});
    return known;
  };
  // Narrows the parser's result to an optional: the reason for a failure is dropped, and callers
  // learn only that the text gave no address.
  seam->parse_server_address = [](std::string_view text) -> std::optional<ServerAddress> {
    auto parsed = parse_server_address(text);
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
  };
  seam->players_online = ping_players_online;
  state.seams.servers = std::move(seam);
  add_server_commands(commands);
  add_ping_commands(commands);
}

void install_system(AppState&, CommandTable& commands) {
  add_system_commands(commands);
  add_patch_note_commands(commands);
}

void install_content(AppState& state, CommandTable& commands) {
  state.content_locks = std::make_shared<ContentLocks>();
  add_content_commands(commands);
  add_trash_commands(commands);
  add_pack_commands(commands);
  add_shader_commands(commands);
  add_plan_commands(commands);
  add_apply_plan_commands(commands);
  add_content_update_commands(commands);
}

void install_modrinth(AppState&, CommandTable& commands) {
  add_modrinth_commands(commands);
}

void install_modpacks(AppState&, CommandTable& commands) {
  add_modpack_commands(commands);
}

void install_skins(AppState& state, CommandTable& commands) {
  state.skin_library = std::make_shared<SkinLibrary>();
  add_skin_library_commands(commands);
  add_skin_commands(commands);
  add_name_commands(commands);
  add_skin_finder_commands(commands);
  add_optifine_commands(commands);
}

void install_cosmetics(AppState& state, CommandTable& commands) {
  add_cosmetics_commands(commands);
  // One slot for the whole run, created empty of any argument here and owned by the state.
  state.cosmetics_session = std::make_shared<CosmeticsSessionSlot>();
  auto proof = std::make_shared<ProofSeam>();
  proof->build_proof = build_proof;
  state.seams.proof = std::move(proof);
}

void install_memories(AppState& state, CommandTable& commands) {
  add_memory_commands(commands);
  auto seam = std::make_shared<MemorySeam>();
  seam->load_advancement_matchers = load_advancement_matchers;
  seam->find_advancement = find_advancement;
  // Takes the event by value and moves it on, so a caller that passes a temporary pays for no
  // copy; the play context stays the caller's and is passed by reference.
  seam->record_memory = [](PlayContext& ctx, MomentEvent event) {
    record_memory(ctx, std::move(event));
  };
  seam->current_world = current_world;
  // Must come before the lambda below, which copies this pointer; in the other order it would
  // capture null. handle_exit calls stop_all on the same object, so recorders have to be started
  // with this one and not with a set of their own.
  state.clip_recorders = std::make_shared<ClipRecorders>();
  seam->start_clip_recorder = [live = state.clip_recorders](const Folders& folders,
                                                            const GameSession& session,
                                                            const Settings& settings) {
    return start_clip_recorder(folders, session, settings, live);
  };
  state.seams.memories = std::move(seam);

  auto media = std::make_shared<MediaSeam>();
  media->capture_screenshot = capture_screenshot;
  // The recorder arrives as a shared pointer by value and is moved on, so the call holds its own
  // share of it even if the caller lets go meanwhile.
  media->cut_clip = [](const std::string& id, std::shared_ptr<ClipRecorder> recorder,
                       const Folders& folders, Runtime& runtime, std::int64_t at) {
    return cut_clip(id, std::move(recorder), folders, runtime, at);
  };
  state.seams.media = std::move(media);
}

void install_importer(AppState& state, CommandTable& commands) {
  state.importer = std::make_shared<ImporterState>();
  add_import_commands(commands);
}

void install_update(AppState& state, CommandTable&) {
  // setup_app writes a test run's key straight into this object after the wiring, so the step
  // can't be left out or delayed.
  state.updater = make_updater_state();
}

// A second call on the same state would replace the locks, caches and recorder set with new ones,
// while callables and tasks from the first call went on holding the old ones; two installs could
// then hold different locks for one folder.
CommandTable install_subsystems(AppState& state) {
  CommandTable commands;
  install_core(state, commands);
  install_instances(state, commands);
  install_versions(state, commands);
  install_accounts(state, commands);
  install_launch(state, commands);
  install_loaders(state, commands);
  install_servers(state, commands);
  install_system(state, commands);
  install_content(state, commands);
  install_modrinth(state, commands);
  install_modpacks(state, commands);
  install_skins(state, commands);
  install_cosmetics(state, commands);
  install_memories(state, commands);
  install_importer(state, commands);
  install_update(state, commands);
  // Runs last, when the state and seams of the steps above are already in place.
  install_test_hooks(state, commands);
  // setup_app wraps the returned table as a shared const object, so a command has to be added in
  // one of these steps.
  return commands;
}

}  // namespace quarn
