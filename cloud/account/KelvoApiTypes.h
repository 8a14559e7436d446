#pragma once
// Types shared by the account actions.

#include <cstdint>

#include "engine/delegates/Delegates.h"

enum class EKelvoApiVerb : std::uint8_t { GET = 0, POST = 1, PUT = 2, DELETE = 3 };

enum class EKelvoApiReturnCode : std::uint8_t { Success = 0, Error = 1, NoUserId = 2 };

// The account actions' output events (OnSuccess, OnFailure).
using FOnKelvoApiCallback = TDynamicMulticastDelegate<>;

// The verb as the request sends it; "Unknown" for a value outside the enumeration.
const char* LexToString(EKelvoApiVerb Verb) noexcept;
