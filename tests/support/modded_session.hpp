#pragma once
// quarn-invoke in a home of its own whose Modrinth is a loopback one, with
// one Fabric instance made through create_instance as the web UI makes it:
// where the content flows (listing, updates, install plans) start.

#include <filesystem>
#include <string>

#include "support/invoke_session.hpp"
#include "support/modrinth_service.hpp"
#include "support/temp_dir.hpp"

namespace quarn::testing {

class ModdedSession {
 public:
  // A create_instance that fails fails the test; id() is then empty.
  ModdedSession(const ModrinthService& modrinth, const std::string& name,
                const std::string& game_version);

  // Each call gets the next id.
  json::Value call(const std::string& cmd, const json::Value& args);
  // Closes the runner's input and gives its exit code.
  int finish() { return session_.finish(); }

  const std::string& id() const { return id_; }
  // The instance's resolved game folder.
  const std::filesystem::path& game_dir() const { return game_dir_; }

 private:
  TempDir home_;
  InvokeSession session_;
  int next_ = 1;
  std::string id_;
  std::filesystem::path game_dir_;
};

}  // namespace quarn::testing
