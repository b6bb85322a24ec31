#pragma once
// The setup step as the programs without a window run it (the headless
// runner, the test bridge): outside services from an endpoints file, and a
// credential store that may live only for the run.

#include <filesystem>
#include <memory>

#include "app/setup.hpp"

namespace quarn {

struct HeadlessOptions {
  std::filesystem::path endpoints_file;         // empty: the real services
  bool memory_credentials = false;              // the sealed store's key dies with the run
  std::filesystem::path ca_file;                // empty: the system's certificate authorities
  std::filesystem::path update_key_file;        // empty: the build's update-signing key
  std::filesystem::path featured_servers_file;  // empty: the program's own featured servers
};

// The setup options these name, read from their files.
Result<SetupOptions> headless_setup_options(const HeadlessOptions& options);

// Fails before anything is written when the endpoints file is bad.
Result<Application> setup_headless(const AppHandle& app, const HeadlessOptions& options);

}  // namespace quarn
