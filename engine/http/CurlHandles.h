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

// Whether a transfer failed in the TLS layer (the peer's certificate, the
// authorities file, the handshake), as both the HTTP and the S3 workers report it.
inline bool IsCurlTlsFailure(CURLcode Code) {
  switch (Code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
      return true;
    default:
      return false;
  }
}

// Appends one line; keeps the list as it was when libcurl is out of memory.
inline bool AppendToSlist(FCurlSlistPtr& List, const char* Line) {
  curl_slist* Grown = curl_slist_append(List.get(), Line);
  if (!Grown) return false;
  (void)List.release();
  List.reset(Grown);
  return true;
}

}  // namespace kelvo::http
