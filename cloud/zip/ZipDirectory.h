#pragma once
// Reads an archive's central directory, zip64 records included, and places
// every entry's data by its local header, so that extraction can judge the
// whole archive before it writes a byte.
//
// The directory is trusted for sizes and CRCs (as unzip and Python do); the
// local headers only place the data. Entries whose data lies outside the
// archive, inside the directory, or over another entry's header or data are
// refused: that is the shape of overlapping zip bombs.

#include <optional>
#include <vector>

#include "cloud/zip/ZipInputFile.h"
#include "engine/core/String.h"
#include "engine/core/Types.h"

namespace kelvo::zip {

inline constexpr uint16 ZipMethodStored = 0;
inline constexpr uint16 ZipMethodDeflated = 8;
inline constexpr uint16 ZipMethodAes = 99;

struct FZipEntryRecord {
  FString Name;
  uint16 Flags = 0;
  uint16 Method = 0;
  uint16 DosTime = 0;
  uint16 DosDate = 0;
  uint32 Crc = 0;
  uint64 CompressedSize = 0;
  uint64 UncompressedSize = 0;
  // Offsets in the file, any data before the archive included.
  uint64 LocalHeaderOffset = 0;
  uint64 DataOffset = 0;
};

// Where the end of central directory record starts: the last signature whose
// comment runs exactly to the end of the file, else the last whose comment
// fits in it; none in a file that is no archive.
std::optional<uint64> FindEndRecord(const FZipInputFile& File);

// False with a one-line reason when the directory cannot be read or an
// entry is misplaced. Entries come in directory order.
bool ReadZipDirectory(const FZipInputFile& File, std::vector<FZipEntryRecord>& OutEntries, FString& OutError);

// Why we cannot decode the entry's data (its method or encryption), or empty.
FString WhyEntryIsNotDecodable(const FZipEntryRecord& Entry);

}  // namespace kelvo::zip
