#pragma once
// Time codes between seconds and "HH:MM:SS:FF" text, as the hub's
// SecondsToSMPTE and SMPTEToSeconds offer them to the content: frames last,
// then seconds, minutes and hours, each field with at least two digits.

#include "engine/core/String.h"
#include "engine/core/Types.h"

namespace kelvo::timecode {

// "HH:MM:SS:FF" from an hour on, "MM:SS:FF" from a minute on, else "SS:FF".
// Empty for a frame rate of 0 or less.
FString SecondsToSMPTE(float Seconds, int32 FrameRate);

// Fields split at ":" (empty ones dropped), the last four read as hours,
// minutes, seconds and frames, missing leading ones as 0. 0 for a frame rate
// of 0 or less.
float SMPTEToSeconds(const FString& SMPTE, int32 FrameRate);

}  // namespace kelvo::timecode
