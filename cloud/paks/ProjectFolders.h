#pragma once
// Whether a path lies inside the project's own folders (the project folder
// and the saved folder), after ".." and symbolic links are resolved: the
// pak library reads and writes nowhere else.

#include "engine/core/String.h"

namespace kelvo::paks {
bool IsInsideProjectFolders(const FString& Path);
}  // namespace kelvo::paks
