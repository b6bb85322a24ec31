#pragma once
// What the rest of the program asks of the server list and the status ping
// (the rich presence its server's name and players, a memory its server's
// name), filled by the server list's install step. Without the list's two
// slots no server is known, and each shows the plain address.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "servers/address.hpp"
#include "util/error.hpp"

namespace quarn {

struct KnownServer {
  std::string name;
  std::string address;
};

struct ServerSeam {
  // The player's servers in stored order, then the featured ones.
  std::function<std::vector<KnownServer>(const std::filesystem::path& data_dir)> server_entries;
  // nullopt for a text that is not a valid address.
  std::function<std::optional<ServerAddress>(std::string_view)> parse_server_address;
  // The players online, answered within about `deadline`.
  std::function<Result<std::int64_t>(std::string_view address, std::chrono::milliseconds deadline)>
      players_online;
};

// The name the server list gives the address: hosts compared without regard
// to ASCII case and trailing dots, a missing port counting as 25565.
std::optional<std::string> find_known_server(const ServerSeam& hooks,
                                             const std::filesystem::path& data_dir,
                                             std::string_view address);

}  // namespace quarn
