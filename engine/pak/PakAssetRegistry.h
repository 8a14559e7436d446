#pragma once
// Reading a pack's registry file into the running asset registry.

#include "engine/core/Expected.h"
#include "engine/core/String.h"

namespace kelvo::pak {

// Merges the registry file at `Filename` (a file on disk). With `RootPath`
// ("/Forest/") every asset it lists must lie below that root: a pack lists
// only its own assets. Nothing is merged when the file is refused.
TExpected<void> MergeAssetRegistryFile(const FString& Filename, const FString& RootPath = {});

}  // namespace kelvo::pak
