#include "shell/run.hpp"

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>
#include <vector>

#include "app/headless_setup.hpp"
#include "app/invoke_options.hpp"
#include "app/setup.hpp"
#include "platform/real_paths.hpp"
#include "platform/single_instance.hpp"
#include "platform/this_process.hpp"
#include "ui/bridge.hpp"
#include "update/updater.hpp"

namespace quarn {

namespace {

[[noreturn]] void fatal(const Error& e) {
  std::fprintf(stderr, "error while running Quarn: %s\n", e.display().c_str());
  end_process(101);
}

SecondStart this_start(int argc, char** argv) {
  SecondStart s;
  for (int i = 1; i < argc; ++i) s.args.emplace_back(argv[i]);
  s.cwd = working_dir().value_or(std::filesystem::path()).string();
  return s;
}

// Before anything else: a second start hands over and ends here.
std::unique_ptr<InstanceLock> claim_or_hand_over(int argc, char** argv) {
  auto dir = single_instance_dir();
  if (!dir) {
    // No safe place for the lock: run on, without a hand-over.
    std::fprintf(stderr, "Quarn: no single-instance check: %s\n", dir.error().display().c_str());
    return nullptr;
  }
  auto claim = claim_single_instance(*dir, this_start(argc, argv));
  if (!claim) fatal(claim.error());
  if (claim->handed_over) end_process(0);
  return std::move(claim->lock);
}

AppConfig build_configuration(const AssetSet& assets) {
  std::optional<AppConfig> config;
  auto started = run_on_big_stack([&] {
    try {
      auto built = generated_context(assets);
      if (!built) {
        std::fprintf(stderr, "the generated context failed during its creation: %s\n",
                     built.error().display().c_str());
        end_process(101);
      }
      config = std::move(*built);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "the generated context failed during its creation: %s\n", e.what());
      end_process(101);
    }
  });
  if (!started) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n",
                 started.error().display().c_str());
    end_process(101);
  }
  return std::move(*config);
}

// The test-hooks build lets the window tests point the outside services at
// loopback servers, sign updates with a key of their own and show featured
// servers of their own, with the runners' switches; the shipped window has
// no such switch.
SetupOptions setup_options(int argc, char** argv) {
#ifdef QUARN_TEST_HOOKS
  std::vector<std::string_view> args(argv + 1, argv + argc);
  auto options = headless_setup_options(window_test_switches(args));
  if (!options) fatal(options.error());
  return std::move(*options);
#else
  (void)argc;
  (void)argv;
  return {};
#endif
}

}  // namespace

void on_second_instance(Shell& shell) {
  (void)shell.show_window();
  (void)shell.unminimize_window();
  (void)shell.focus_window();
}

void run(int argc, char** argv, const AssetSet& assets, const ShellFactory& make_shell) {
  pin_local_time_zone();
  bound_allocator_pools();
  std::unique_ptr<InstanceLock> instance = claim_or_hand_over(argc, argv);
  const SetupOptions setup = setup_options(argc, argv);
  // An update starts the new program as this one was started, before the
  // shell takes its own switches out.
  RestartPlan restart;
  restart.args.assign(argv + 1, argv + argc);
  restart.before_exec = [lock = instance.get()] {
    if (lock) lock->release();
  };
  const AppConfig config = build_configuration(assets);

  auto built = make_shell(argc, argv);
  if (!built) fatal(built.error());
  std::shared_ptr<WindowShell> shell = *built;
  if (auto made = shell->create_main_window(config); !made) fatal(made.error());

  AppHandle app{shell, std::make_shared<Runtime>()};
  auto wired = setup_app(app, setup);
  if (!wired) fatal(wired.error());
  wired->state->updater->restart.replace(std::move(restart));

  auto bridge = std::make_shared<Bridge>(*wired->commands, *shell);
  bridge->set_state(wired->state);
  shell->set_message_handler(
      [bridge](std::string message, std::function<void(std::string)> answer) {
        bridge->handle(message, std::move(answer));
      });
  if (instance)
    instance->on_second_start([shell](SecondStart) {
      // The arguments and the working folder of a second start mean nothing.
      shell->run_on_main([shell] { on_second_instance(*shell); });
    });

  shell->load_start_page();
  const int status = shell->run_event_loop();
  handle_exit(wired->state);
  // Threads still at work (tasks, downloads, the presence loop) are
  // abandoned, as are running games, which go on without us.
  end_process(status);
}

}  // namespace quarn
