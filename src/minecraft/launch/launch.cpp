/*
 * Takes an instance from a launch request to a running Java process. launch_game claims the
 * instance, lets prepare settle the account, the install and the command line under a visible
 * task, then starts Java and hands the process to follow_game. The claim lasts for the whole call,
 * and a failure at any of these steps returns early and releases it. The token that prepare
 * obtains goes into the arguments and later into StartedGame, while the log written on the way
 * gets a masked copy.
 */
#include "minecraft/launch/launch.hpp"

#include <ctime>

#include "auth/refresh.hpp"
#include "auth/secret_store.hpp"
#include "cosmetics/companion_mod.hpp"
#include "cosmetics/session_token.hpp"
#include "instances/store.hpp"
#include "minecraft/install/install.hpp"
#include "minecraft/launch/command_line.hpp"
#include "minecraft/launch/games.hpp"
#include "minecraft/launch/output_pump.hpp"
#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "state/settings_store.hpp"
#include "tasks/task.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

// Java passes whatever follows the main class to the program, so JVM properties have to stand
// before it: "-Xmx2G", "Main", "--demo" becomes "-Xmx2G", the extras, "Main", "--demo". The main
// class has to be in args for this to hold.
void insert_companion_args(std::vector<std::string>& args, const std::string& main_class,
                           const std::vector<std::string>& extras) {
  auto at = std::find(args.begin(), args.end(), main_class);
  args.insert(at, extras.begin(), extras.end());
}

// Writes one argument per line. The cosmetics token is not known here, so its argument is
// recognised by prefix and replaced whole; the access token is known and is masked inside
// whichever argument holds it. A new argument that carries another secret needs its own case.
std::string launch_log_text(const std::string& instance_name, const std::string& java,
                            const std::vector<std::string>& args, const std::string& access_token,
                            const std::string& local_time) {
  std::string out = "Quarn " QUARN_VERSION " \u2014 launch of \"" + instance_name + "\" at " +
                    local_time + "\nJava: " + java + "\n\n";
  for (const auto& a : args) {
    if (a.starts_with("-Dquarn.cosmetics.token="))
      out += "-Dquarn.cosmetics.token=<hidden>";
    else
      out += hide_token(a, access_token, "<access token hidden>");
    out += "\n";
  }
  return out;
}

namespace {

std::string local_time_text() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // The reentrant form, because localtime shares one buffer between threads.
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// What prepare hands back for the spawn; the instance is the one loaded after the install.
struct Prepared {
  Instance instance;
  InstalledVersion installed;
  std::vector<std::string> args;
  LaunchAuth auth;
};

// The steps build on each other: the account gives the tokens, the install gives the version and
// the Java path, and both go into the command. The first failure ends the launch, except where a
// stored token can stand in.
Result<Prepared> prepare(const Launcher& launcher, const TaskHandle& task, const Instance& first,
                         const LaunchOptions& options) {
  set_task_stage(task, "Checking account", false);
  auto account = active_account(launcher);
  if (!account) return fail(no_account_error());
  LaunchAuth auth;
  auth.name = account->name;
  auth.uuid = account->uuid;
  auto token = refresh_account_tokens(launcher.accounts(), account->uuid);
  if (token) {
    auth.access_token = token->mc_token;
    auth.xuid = token->xuid;
  } else {
    // Only a demand to sign in again is final. After another failure, such as a lost connection,
    // the tokens already stored are used, and if there are none the refresh error is the one
    // reported.
    if (token.error().code() == ErrorCode::SignInAgain) return fail(token.error());
    auto secrets = load_secrets(launcher.accounts().secrets());
    auto it = secrets.find(account->uuid);
    if (it == secrets.end()) return fail(token.error());
    auth.access_token = it->second.mc_token;
    auth.xuid = it->second.xuid;
  }
  // The command is built with a non-empty value even when the account has none.
  if (auth.xuid.empty()) auth.xuid = "0";

  auto installed = TRY(install_version(launcher, clone_instance(first), task, false));
  // Read again so that the command and the game folder follow the record as stored after the
  // install, not the copy read before it.
  auto instance = TRY(load_instance(launcher, first.id));
  set_task_stage(task, "Starting Minecraft", false);
  auto args = TRY(build_launch_command(launcher, instance, installed, auth, options));

  Settings settings = clone_settings(launcher);
  // The companion mod is added for either feature, but only on Fabric and only when a jar is found
  // for this game version; otherwise the arguments stay as built.
  if ((settings.cosmetics || settings.memories) && instance.loader == "fabric") {
    if (auto jar = cosmetics_mod_jar(launcher.resource_dir, instance.game_version)) {
      std::vector<std::string> extras{"-Dfabric.addMods=" + path_text(*jar)};
      if (settings.memories) extras.push_back("-Dquarn.moments=true");
      // The mod may be loaded for memories alone, so cosmetics are then switched off explicitly.
      // When they are on but no token can be had, the property is left out and the launch goes on.
      if (!settings.cosmetics)
        extras.push_back("-Dquarn.cosmetics.off=true");
      else if (auto token =
                   cosmetics_token(launcher.cosmetics(), auth.uuid, auth.name, auth.access_token))
        extras.push_back("-Dquarn.cosmetics.token=" + *token);
      insert_companion_args(args, installed.version.main_class.value_or(""), extras);
    }
  }

  // Written after the companion arguments are in, so it shows the final command. A failed write
  // does not stop the launch.
  fs::path log = resolve_game_dir(launcher, instance) / "logs" / "quarn-launch.txt";
  (void)write_atomic(log,
                     launch_log_text(instance.name, path_text(installed.java), args,
                                     auth.access_token, local_time_text()),
                     Durability::Cache);
  return Prepared{std::move(instance), std::move(installed), std::move(args), std::move(auth)};
}

}  // namespace

Status launch_game(const Launcher& launcher, const std::string& id, const LaunchOptions& options,
                   FollowOptions follow) {
  // Kept in a local until the function returns, past follow_game, so the claim is not given up
  // while the game is being handed over.
  auto guard = TRY(claim_instance(launcher.host->running_games, id));
  auto first = TRY(load_instance(launcher, id));
  auto task = start_task(launcher.task_registry, "launch", "Launching " + first.name, id);
  auto prepared = prepare(launcher, task, first, options);
  if (!prepared) {
    fail_task(task, prepared.error());
    return fail(prepared.error());
  }
  // The task covers the preparation only; an error from starting Java reaches the caller through
  // the returned status.
  finish_task(task);

  fs::path game_dir = resolve_game_dir(launcher, prepared->instance);
  (void)make_dirs(game_dir);
  SpawnRequest request{prepared->installed.java,
                       prepared->args,
                       game_dir,
                       {{"QUARN_LAUNCHER", "quarn-launcher/" QUARN_VERSION}}};
  auto child = spawn_child(request);
  if (!child) return fail(Error::msg("Couldn't start Java: " + child.error().detail()));

  const auto& v = prepared->installed.version;
  // The id of the version's asset index comes first, then its plain assets name, which may itself
  // be absent.
  std::optional<std::string> asset_index =
      v.asset_index ? std::optional<std::string>(v.asset_index->id) : v.assets;
  // Ownership of the process becomes shared here, and the other values are copied because prepared
  // ends with this call.
  StartedGame game{std::shared_ptr<ChildProcess>(std::move(*child)),
                   prepared->instance,
                   game_dir,
                   prepared->installed.client_jar,
                   asset_index,
                   prepared->auth.name,
                   prepared->auth.access_token};
  follow_game(launcher.host, std::move(game), follow);
  return ok();
}

}  // namespace quarn
