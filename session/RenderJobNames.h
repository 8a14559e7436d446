#pragma once
// What a render job names must exist for this user: a scene or HDR row id
// that no pack holds, a light rig, camera preset or animation the settings
// do not hold, or a model file that is not there would otherwise render
// something else (the loaded scene, a grey studio, the current rig) without
// a word. An unattended run refuses such a job; an attended one keeps its
// fallbacks and says which it took.

#include <vector>

#include "engine/core/String.h"

class UKelvoSubsystem;
struct FRenderJob;

namespace kelvo::session {

// Why the signed-in profile cannot render anything (no user id, so no
// content pack; no scene or HDR rows); empty when it can.
FString WhyProfileCannotRender(UKelvoSubsystem& Hub);

// One line per name of Job that Hub does not hold, each naming the job, the
// key and the value.
std::vector<FString> UnknownNamesOf(UKelvoSubsystem& Hub, const FRenderJob& Job);

// For an unattended run about to render Jobs: prints every reason it cannot
// ("kelvo: ..."), asks the engine to end with 1 and returns false; true when
// the run may go on.
bool CheckUnattendedRun(UKelvoSubsystem& Hub, const std::vector<FRenderJob>& Jobs);

}  // namespace kelvo::session
