#pragma once
// Key modes shared by rich curves and sequencer float channels. The numbers are
// stored in saved files, so they must not change.

#include <cstdint>

enum ERichCurveInterpMode : std::uint8_t {
  RCIM_Linear = 0,
  RCIM_Constant = 1,
  RCIM_Cubic = 2,
  RCIM_None = 3,
};

enum ERichCurveTangentMode : std::uint8_t {
  RCTM_Auto = 0,
  RCTM_User = 1,
  RCTM_Break = 2,
  RCTM_None = 3,
};

enum ERichCurveTangentWeightMode : std::uint8_t {
  RCTWM_WeightedNone = 0,
  RCTWM_WeightedArrive = 1,
  RCTWM_WeightedLeave = 2,
  RCTWM_WeightedBoth = 3,
};

// What a curve does outside its keys. Only holding and continuing the end slope
// are supported.
enum ERichCurveExtrapolation : std::uint8_t {
  RCCE_Constant = 0,
  RCCE_Linear = 1,
};
