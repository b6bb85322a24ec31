/*
 * Passes one fixed URL to fetch_page and returns its answer unchanged.
 */
#include <string>

bool fetch_page(const std::string& url);

bool page_reachable() {
  return fetch_page("https://example.invalid/");
}
