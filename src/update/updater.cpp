/*
 * Checks the update feed and installs what it offers. check_for_update fetches the feed, stores
 * the offer under a new handle and returns both; start_update_install looks the handle up,
 * installs on a worker task and then goes to the main thread to exec the new program. The
 * `installing` flag spans all of that, from the call until the install fails or the restart
 * doesn't happen, so one install runs at a time. The offers and the restart plan are shared
 * between threads and are reached through their Guarded wrappers.
 */
#include "update/updater.hpp"

#include <fmt/format.h>

#include "net/http_client.hpp"
#include "platform/package_owner.hpp"
#include "platform/program_file.hpp"
#include "update/fetch.hpp"
#include "update/install.hpp"
#include "update/minisign.hpp"

namespace quarn {

namespace {

constexpr std::uint64_t kFeedLimit = std::uint64_t{1} << 20;
constexpr std::string_view kFeedPath = "/quarn/updates/latest.json";

Result<std::string> fetch_feed(const Services& services, std::chrono::milliseconds timeout) {
  const std::string url = services.endpoints.updates.url(kFeedPath);
  BoundedBody body(url, kFeedLimit);
  std::optional<Error> refused;
  StreamHandlers handlers;
  handlers.on_head = [&](const HttpHead& head) {
    if (!head.success()) {
      refused = Error::msg(status_error_text(head.status, url));
      return false;
    }
    return body.admit(head);
  };
  handlers.on_chunk = [&](std::string_view piece) { return body.append(piece); };
  auto end = stream_update_address(*services.client, services.endpoints.updates, url,
                                   "the update feed", timeout, handlers);
  // The handlers' own errors come before the transfer's result, so a bad status or a body over the
  // limit is reported as such and not as a broken transfer.
  if (refused) return fail(*std::move(refused));
  if (body.error) return fail(*std::move(body.error));
  if (!end) return fail(std::move(end.error()));
  return std::move(body.text);
}

bool games_busy(const Updater& updater) {
  return updater.running_games.any_starting_or_running();
}

Error restart_failed(const Error& why) {
  return Error::msg(fmt::format("Quarn is updated but couldn't restart ({}). Close and reopen it.",
                                why.detail()));
}

}  // namespace

std::string built_in_update_key() {
  return QUARN_UPDATE_PUBKEY;
}

std::shared_ptr<UpdaterState> make_updater_state() {
  auto updater = std::make_shared<UpdaterState>();
  updater->key_base64 = built_in_update_key();
  updater->program_file = running_program_file;
  updater->exec = exec_program;
  updater->owning_package = [](const std::filesystem::path& file) {
    return owning_package(file, package_lists_dir());
  };
  return updater;
}

Result<std::optional<UpdateOfferView>> check_for_update(const Updater& updater,
                                                        std::chrono::milliseconds timeout) {
  auto text = TRY(fetch_feed(updater, timeout));
  auto offer = TRY(offer_from_feed(text, QUARN_VERSION));
  if (!offer) return std::optional<UpdateOfferView>();
  // The handle is taken and the offer stored under one lock, so two checks can't get the same
  // handle. The map gets its copy before the offer is moved into the view.
  return updater.state.offers.with_locked([&](UpdaterState::Offers& offers) {
    const std::uint64_t handle = offers.next++;
    offers.by_handle.emplace(handle, *offer);
    return std::optional<UpdateOfferView>(UpdateOfferView{handle, std::move(*offer)});
  });
}

void start_update_install(std::shared_ptr<const Updater> context, std::uint64_t handle,
                          std::function<void(Status)> done) {
  UpdaterState& updater = context->state;
  // Copies the offer out, so the lock isn't held while `done` or the install runs.
  auto offer = updater.offers.with_locked([&](const UpdaterState::Offers& offers) {
    auto it = offers.by_handle.find(handle);
    return it == offers.by_handle.end() ? std::optional<UpdateOffer>() : it->second;
  });
  if (!offer)
    return done(fail(Error::msg("That update isn't known any more. Check for updates again.")));
  // exchange tests and sets in one step, so of two calls at once just one goes on. The refused
  // call leaves the flag alone: it belongs to the install under way.
  if (updater.installing.exchange(true))
    return done(fail(Error::msg("The update is already being installed.")));

  context->app_handle.runtime->spawn([context, handle, offer = std::move(*offer), done] {
    UpdaterState& updater = context->state;
    // Ends the task on a failure before the restart step. The flag is cleared before `done`, so
    // `done` may start another install.
    auto finish = [&](Status s) {
      updater.installing = false;
      done(std::move(s));
    };
    auto key = parse_minisign_key_base64(updater.key_base64);
    if (!key) return finish(fail(key.error()));
    auto program = updater.program_file();
    if (!program) return finish(fail(program.error()));
    // The callbacks below capture this task's locals by reference, so `install` must not outlive
    // the task.
    UpdateInstall install{
        .client = *context->client,
        .updates = context->endpoints.updates,
        .offer = offer,
        .key = *key,
        .cache_dir = context->data_dir / "cache" / "updates",
        .program = *program,
        .games_busy = [&] { return games_busy(*context); },
        .owning_package = updater.owning_package,
        .on_event =
            [&](const UpdateEvent& event) {
              (void)context->app_handle.emit(kUpdateProgress, update_progress(handle, event));
            },
    };
    if (auto installed = install_update_file(install); !installed)
      return finish(fail(installed.error()));

    // The flag stays set across the hop to the main thread, so no second install can start between
    // the install and the restart.
    context->app_handle.shell->run_on_main([context, program = *program, done] {
      UpdaterState& updater = context->state;
      // A copy, so that the plan's lock isn't held through before_exec and the exec.
      auto restart = updater.restart.copy();
      // The reason reported when a game is running and the exec is skipped.
      Error why = Error::msg("a game started meanwhile");
      // A game that started during the download would lose its output and
      // its play time to the exec: the new file waits for the next start.
      if (!games_busy(*context)) {
        if (restart.before_exec) restart.before_exec();
        // A successful exec replaces this process and never returns, so the lines below run just
        // when the exec failed or was skipped.
        why = updater.exec(program, restart.args);
      }
      updater.installing = false;
      done(fail(restart_failed(why)));
    });
  });
}

}  // namespace quarn
