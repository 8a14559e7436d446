#pragma once

#include "engine/core/String.h"

class UClass;

namespace kelvo::content {
// Mounts the content folders ("/Game/" and one per content pack) and makes
// sure the content classes are registered. Safe to call more than once.
void RegisterContent();
// The folder holding Game/ and Packs/: env KELVO_CONTENT_DIR, else the source tree's content/.
FString GetContentRoot();
// The game mode the application runs with: the content's controller, pawn and screens.
UClass* GameModeClass();
}  // namespace kelvo::content
