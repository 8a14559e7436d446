#pragma once
// Owning handles for libcurl's easy, multi and header-list objects.

#include <memory>

#include <curl/curl.h>

namespace kelvo::http {

struct FCurlEasyDeleter {
  void operator()(CURL* Handle) const noexcept { curl_easy_cleanup(Handle); }
};
struct FCurlMultiDeleter {
  void operator()(CURLM* Handle) const noexcept { curl_multi_cleanup(Handle); }
};
struct FCurlSlistDeleter {
  void operator()(curl_slist* List) const noexcept { curl_slist_free_all(List); }
};

using FCurlEasyPtr = std::unique_ptr<CURL, FCurlEasyDeleter>;
using FCurlMultiPtr = std::unique_ptr<CURLM, FCurlMultiDeleter>;
using FCurlSlistPtr = std::unique_ptr<curl_slist, FCurlSlistDeleter>;

// Appends one line; keeps the list as it was when libcurl is out of memory.
inline bool AppendToSlist(FCurlSlistPtr& List, const char* Line) {
  curl_slist* Grown = curl_slist_append(List.get(), Line);
  if (!Grown) return false;
  (void)List.release();
  List.reset(Grown);
  return true;
}

}  // namespace kelvo::http
