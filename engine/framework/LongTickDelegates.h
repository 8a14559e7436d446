#pragma once
// A tick that takes long, such as a render's frame of many samples, fires
// OnProgress (game thread) after each of its steps, so that whoever shows the
// window can redraw it meanwhile.

#include "engine/delegates/Delegates.h"

struct FLongTickDelegates {
  static inline TMulticastDelegate<> OnProgress;
};
