#pragma once
// Process-wide engine events. The engine loop fires OnBeginFrame at the start
// of every tick and OnPreExit once when it begins to shut down, before the
// world ends play. RegisterEncryptionKey hands a pack key (its GUID and 32
// bytes) to whatever opens encrypted packs.

#include <array>

#include "engine/core/Guid.h"
#include "engine/delegates/Delegates.h"

struct FCoreDelegates {
  static inline TMulticastDelegate<> OnBeginFrame;
  static inline TMulticastDelegate<> OnPreExit;
  static inline TMulticastDelegate<const FGuid&, const std::array<uint8, 32>&> RegisterEncryptionKey;
};
