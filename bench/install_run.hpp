#pragma once
// One program state, wired as the program wires it, with one vanilla
// instance of the mirror's version, for benchmarks that time installs in
// their own process: each install runs in a task of its own and reports how
// long the whole call took and how long its "Downloading game files" stage.

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/subsystems.hpp"
#include "commands/contexts.hpp"
#include "instances/store.hpp"
#include "minecraft/install/install.hpp"
#include "net/http_client.hpp"
#include "shell/headless_shell.hpp"
#include "state/settings.hpp"

namespace quarn::bench {

struct InstallTimes {
  double whole = 0;     // seconds, the whole install_version call
  double download = 0;  // seconds, from its download stage to the next stage
  double cpu = 0;       // seconds of processor time of the thread it ran on
};

class InstallRun {
 public:
  InstallRun(const std::filesystem::path& data, const json::Value& endpoints,
             std::uint32_t concurrency, HttpConfig http = {}) {
    state_->app_handle = app_;
    state_->data_dir = data;
    Settings settings = default_settings();
    settings.download_concurrency = concurrency;
    state_->settings.reset(settings);
    state_->task_registry.set_app(app_);
    (void)install_subsystems(*state_);
    state_->client = *HttpClient::create(std::move(http));
    if (auto set = apply_endpoint_overrides(state_->endpoints, endpoints); !set) {
      std::fprintf(stderr, "bad endpoints: %s\n", set.error().display().c_str());
      std::exit(1);
    }
    Instance i = instance_default();
    i.id = "bench";
    i.game_version = "1.20.1";
    i.java_path = "/bin/sh";  // the runtime is not what this measures
    (void)save_instance(folders(*state_), i);
  }

  // Ends the benchmark when the install fails.
  InstallTimes install(bool verify) {
    using Clock = std::chrono::steady_clock;
    auto task = start_task(state_->task_registry, "install", "Bench", std::nullopt);
    auto instance = *load_instance(folders(*state_), "bench");
    auto start = Clock::now();
    Result<InstalledVersion> r = fail(Error::msg("not run"));
    std::atomic<bool> done{false};
    double cpu = 0;
    std::jthread worker([&] {
      r = install_version(installer(*state_), instance, task, verify);
      timespec t{};
      ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      cpu = t.tv_sec + t.tv_nsec / 1e9;
      done = true;
    });
    // The stage changes are seen within a millisecond; the install is
    // seconds long.
    Clock::time_point began{}, ended{};
    while (!done) {
      std::string stage = task.task->stage.with_locked([](const std::string& s) { return s; });
      auto now = Clock::now();
      if (stage == "Downloading game files" && began == Clock::time_point{}) began = now;
      if (stage == "Preparing libraries" && ended == Clock::time_point{}) ended = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    auto stop = Clock::now();
    finish_task(task);
    if (!r) {
      std::printf("  install failed: %s\n", r.error().display().c_str());
      std::exit(1);
    }
    InstallTimes t;
    t.cpu = cpu;
    t.whole = std::chrono::duration<double>(stop - start).count();
    if (began != Clock::time_point{})
      t.download =
          std::chrono::duration<double>((ended == Clock::time_point{} ? stop : ended) - began)
              .count();
    return t;
  }

 private:
  std::shared_ptr<HeadlessShell> shell_ = std::make_shared<HeadlessShell>();
  AppHandle app_{shell_, std::make_shared<Runtime>()};
  std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
};

}  // namespace quarn::bench
