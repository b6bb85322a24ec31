#pragma once
// The games this run started and the instances being started. Instances,
// the launch and the content code ask it; the launch alone changes it.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tasks/sync.hpp"
#include "util/error.hpp"
#include "util/guarded.hpp"
#include "util/json.hpp"

namespace quarn {

struct RunningGame {
  Watch<bool>::Sender stop;
  std::int64_t started_at = 0;  // ms since the epoch
  std::uint32_t pid = 0;
};

struct RunningGameInfo {
  std::string instance_id;
  std::uint32_t pid = 0;
  std::int64_t started_at = 0;
};
// A row of running_instances (RunningInstance).
void write_node(json::Writer& w, const RunningGameInfo& v);
std::string ts_node(json::TsSink& ts, std::type_identity<RunningGameInfo>);

// Every method takes one short lock and never blocks on anything else.
class RunningGames {
 public:
  // Marks the instance as starting: "This instance is already running." or
  // "This instance is already starting." when it is.
  Status claim(const std::string& id);
  // Ends a claim (the launch finished or failed).
  void release(const std::string& id);
  void add(const std::string& id, std::shared_ptr<RunningGame> game);
  void remove(const std::string& id);
  bool is_running(const std::string& id) const;
  bool is_starting_or_running(const std::string& id) const;
  // Whether any game of this run runs or is being started.
  bool any_starting_or_running() const;
  // By instance id.
  std::vector<RunningGameInfo> list() const;
  // Asks the game's exit watcher to end it; false when it isn't running.
  bool request_stop(const std::string& id);

 private:
  struct Games {
    std::map<std::string, std::shared_ptr<RunningGame>> running;
    std::set<std::string> starting;
  };
  Guarded<Games> games_;
};

}  // namespace quarn
