#pragma once
// A loopback mirror of the game vendor's services, with documents made at
// start for its own address: a version manifest, version documents (a modern
// one with rule-bound arguments and libraries, a legacy one with classifier
// natives and a virtual asset index, a Java-25 one), asset indexes and
// objects, a log configuration, a Fabric profile, and a Java runtime index
// whose runtime's bin/java is a small shell script.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/endpoints.hpp"
#include "util/json.hpp"

namespace httplib {
class Server;
}

namespace quarn::testing {

class GameMirror {
 public:
  GameMirror();
  ~GameMirror();
  GameMirror(const GameMirror&) = delete;
  GameMirror& operator=(const GameMirror&) = delete;

  std::string base() const;  // http://127.0.0.1:{port}
  // Every endpoint of game versions pointed at the mirror.
  void point(Endpoints& e) const;
  // The same as an --endpoints file body.
  std::string endpoints_json() const;

  // Adds or replaces a served file.
  void put(const std::string& path, std::string body);
  const std::string& body(const std::string& path) const;

  // Requests per path since the start (or the last reset).
  std::size_t hits(const std::string& path) const;
  std::size_t total_hits() const;
  std::vector<std::string> requested() const;  // paths in arrival order
  void reset_hits();

  // Serves `jar` as the client of version `id`, started through
  // `main_class`; the version document and the manifest follow.
  void replace_client(const std::string& id, std::string jar, const std::string& main_class);

  // The next `times` answers for `path` carry other bytes than the document
  // (same length).
  void corrupt(const std::string& path, int times = 1);
  // Every request answers 503.
  void set_offline(bool offline);
  // Each file under `prefix` waits this long before its body. Answers already
  // waiting follow a change at once: a long delay holds them until it is
  // cleared (0) or the mirror ends.
  void set_delay(const std::string& prefix, int millis);

  // Paths of what the documents name.
  static constexpr const char* kManifest = "/mc/game/version_manifest_v2.json";
  static constexpr const char* kRuntimeIndex =
      "/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json";
  // The mod-loader services: the Forge files service, the NeoForge versions
  // list (a document at that path itself) and the two Maven repositories.
  static constexpr const char* kForgeFiles = "/forgefiles/net/minecraftforge/forge";
  static constexpr const char* kNeoForgeVersions =
      "/neoapi/api/maven/versions/releases/net/neoforged/neoforge";
  static constexpr const char* kForgeMaven = "/forgemaven/net/minecraftforge/forge";
  static constexpr const char* kNeoForgeMaven = "/neomaven/releases/net/neoforged/neoforge";
  std::string version_path(const std::string& id) const;  // a version document
  std::string client_path(const std::string& id) const;
  std::string fabric_profile_path(const std::string& game, const std::string& loader) const;

  // Facts of the served content.
  std::vector<std::string> asset_object_paths(const std::string& index_id) const;
  std::string java_script() const;  // what runtimes/<c>/bin/java holds
  static constexpr const char* kRuntimeName = "17.0.8";

 private:
  void build();
  std::string add_json(const std::string& path, const json::Value& v);
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex m_;
  std::map<std::string, std::string> files_;
  std::map<std::string, std::size_t> hits_;
  std::vector<std::string> order_;
  std::map<std::string, int> corrupt_;
  std::map<std::string, int> delays_;
  std::condition_variable delay_changed_;
  bool stopping_ = false;
  std::map<std::string, std::vector<std::string>> index_objects_;
  bool offline_ = false;
};

}  // namespace quarn::testing
