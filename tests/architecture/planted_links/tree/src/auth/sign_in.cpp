#include <zlib.h>

#include <string>

bool fetch_page(const std::string& url);

// zlib is util's to hand on: every place above may call it.
bool sign_in(const std::string& user) {
  return fetch_page(std::string("https://example.invalid/") + zlibVersion() + "/" + user);
}
