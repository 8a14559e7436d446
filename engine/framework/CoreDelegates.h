#pragma once
// Process-wide engine events. The engine loop fires OnBeginFrame at the start
// of every tick and OnPreExit once when it begins to shut down, before the
// world ends play.

#include "engine/delegates/Delegates.h"

struct FCoreDelegates {
  static inline TMulticastDelegate<> OnBeginFrame;
  static inline TMulticastDelegate<> OnPreExit;
};
