/*
 * Reports the server as up when ping_server accepts one fixed address.
 */
#include <string>

bool ping_server(const std::string& address);

bool server_up() {
  return ping_server("example.invalid");
}
