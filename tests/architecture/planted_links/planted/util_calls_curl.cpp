/*
 * Reports whether libcurl can create an easy handle.
 */
#include <curl/curl.h>

bool curl_ready() {
  return curl_easy_init() != nullptr;
}
