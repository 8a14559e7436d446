#pragma once
// Enumerations and the file record of the ZipIt module.

#include "engine/core/String.h"
#include "engine/core/Types.h"

enum class EZipCompressLevel : uint8 {
  Level0 = 0,  // stored
  Level1,
  Level2,
  Level3,
  Level4,
  Level5,
  Level6,
  Level7,
  Level8,
  Level9
};

// What a run does when the target archive exists already.
enum class EZipCreationFlag : uint8 {
  CancelIfExists = 0,
  Overwrite = 1,
  Append = 2,
};

struct FFileToZip {
  // Path of the file on disk; relative paths are taken against the base folder.
  FString FileSource;
  // Path inside the archive; empty means the file's own name.
  FString ArchiveFullPath;
};
