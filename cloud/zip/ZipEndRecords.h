#pragma once
// Adds the zip64 end records to an archive whose entry count, directory
// size or directory offset does not fit the plain end record. minizip
// writes them only when the directory starts past 4 GiB, so an archive of
// more than 65,535 small files would otherwise tell readers a wrong count.

#include "engine/core/String.h"

namespace kelvo::zip {

// Leaves an archive that needs no zip64 records, or has them, as it is.
// False with a one-line reason when the archive cannot be read or written.
bool AddZip64EndRecordsWhereNeeded(const FString& ArchivePath, FString& OutError);

}  // namespace kelvo::zip
