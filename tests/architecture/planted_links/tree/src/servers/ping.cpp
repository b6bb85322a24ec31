/*
 * Forwards the address to fetch_page and returns its result unchanged.
 */
#include <string>

bool fetch_page(const std::string& url);

bool ping_server(const std::string& address) {
  return fetch_page(address);
}
