#pragma once
// The render service's addresses. Every request carries the service key in
// its query string because the service requires it there; the key is a
// secret, so every URL that goes to a log, an event or the browser is shown
// without it. The job link the service returns is opened only when it stays
// on the service's own scheme, host and port.

#include "engine/core/String.h"

namespace kelvo::cloud_render {

struct FHttpUrlParts {
  FString Scheme;  // "http" or "https", lower case
  FString Host;    // as written; "[...]" for IPv6
  int Port = 0;    // the scheme's default when none is written
  FString Rest;    // path, query and fragment
};

// False for anything that is not an http or https URL with a host, or that
// carries a user name, spaces, control characters or backslashes.
bool ParseHttpUrl(std::string_view Url, FHttpUrlParts& Out);

// The base may be https, or http to this computer; no trailing "/", no
// query, fragment or user name, since the paths and the key are appended.
bool IsAllowedRenderServiceBaseUrl(const FString& Base, FString& Why);
// Letters and digits only, so that it cannot change the URL it ends.
bool IsRenderServiceKey(const FString& Key);

// Base + Path + Key; Path ends with "?key=".
FString MakeRequestUrl(const FString& Base, const FString& Path, const FString& Key);
// The URL without any "key" parameter of its query.
FString WithoutKey(const FString& Url);

// The job link: Base followed by the service's "url", without any key; false
// with a reason when it leaves the base's scheme, host or port.
bool MakeJobLink(const FString& Base, const FString& UrlReply, FString& OutLink, FString& Why);

}  // namespace kelvo::cloud_render
