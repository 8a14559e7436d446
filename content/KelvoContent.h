#pragma once

#include "engine/core/String.h"

namespace kelvo::content {
// Mounts the content folders ("/Game/" and one per content pack) and makes
// sure the content classes are registered. Safe to call more than once.
void RegisterContent();
// The folder holding Game/ and Packs/: env KELVO_CONTENT_DIR, else the source tree's content/.
FString GetContentRoot();
}  // namespace kelvo::content
