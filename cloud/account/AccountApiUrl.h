#pragma once
// Which account API base URLs a request may go to. The log-in sends the
// password, so the base must be https, or http to this computer only; it must
// end with "/" so that an endpoint appended to it cannot change the host; and
// it may carry no user name, query or fragment.

#include "engine/core/String.h"

namespace kelvo::account {

// True when requests may go to Base + endpoint; otherwise Why says, for the
// user, what is wrong (without repeating the URL).
bool IsAllowedAccountApiBaseUrl(const FString& Base, FString& Why);

// "localhost", "[::1]" or an address of 127.0.0.0/8 in four decimal parts.
bool IsLoopbackHost(std::string_view Host);

}  // namespace kelvo::account
