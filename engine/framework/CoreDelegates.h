#pragma once
// Process-wide engine events. The engine loop fires OnBeginFrame at the start
// of every tick and OnPreExit once when it begins to shut down, before the
// world ends play. A frame that takes a long tick, such as a render's frame of
// many samples, fires OnLongTickProgress (game thread) after each step, so
// that whoever shows the window can redraw it meanwhile.

#include "engine/delegates/Delegates.h"

struct FCoreDelegates {
  static inline TMulticastDelegate<> OnBeginFrame;
  static inline TMulticastDelegate<> OnPreExit;
  static inline TMulticastDelegate<> OnLongTickProgress;
};
