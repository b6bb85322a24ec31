/*
 * Succeeds only if libcurl yields a handle and archive_opens then accepts the url.
 */
#include <curl/curl.h>

#include <string>

bool archive_opens(const std::string& path);

bool fetch_page(const std::string& url) {
  CURL* easy = curl_easy_init();
  if (easy) curl_easy_cleanup(easy);
  return easy && archive_opens(url);
}
