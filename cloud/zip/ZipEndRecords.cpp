#include "cloud/zip/ZipEndRecords.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "cloud/zip/ZipDirectory.h"
#include "cloud/zip/ZipFormat.h"
#include "cloud/zip/ZipInputFile.h"
#include "engine/core/ScopedFd.h"
#include "engine/core/Types.h"

namespace kelvo::zip {
namespace {

bool WriteExact(int Fd, uint64 Offset, const uint8* Data, std::size_t Count) {
  while (Count > 0) {
    const ssize_t Done = ::pwrite(Fd, Data, Count, static_cast<off_t>(Offset));
    if (Done < 0 && errno == EINTR) continue;
    if (Done <= 0) return false;
    Data += Done;
    Offset += static_cast<uint64>(Done);
    Count -= static_cast<std::size_t>(Done);
  }
  return true;
}

// Counts the headers of the directory by walking it.
bool CountEntries(int Fd, uint64 Offset, uint64 Size, uint64& OutCount) {
  constexpr std::size_t WindowBytes = std::size_t(1) << 20;
  std::vector<uint8> Window;
  uint64 WindowAt = 0;
  uint64 Position = 0;
  auto Take = [&](std::size_t Count) -> const uint8* {
    if (Count > Size - Position) return nullptr;
    if (Window.empty() || Position < WindowAt || Position + Count > WindowAt + Window.size()) {
      Window.resize(static_cast<std::size_t>(std::min<uint64>(std::max(WindowBytes, Count), Size - Position)));
      WindowAt = Position;
      if (!ReadExactAt(Fd, Offset + WindowAt, Window.data(), Window.size())) return nullptr;
    }
    const uint8* At = Window.data() + (Position - WindowAt);
    Position += Count;
    return At;
  };
  OutCount = 0;
  while (Position < Size) {
    const uint8* Header = Take(ZipCentralHeaderSize);
    if (!Header || ReadLe32(Header) != ZipCentralHeaderSignature) return false;
    const std::size_t Variable = std::size_t(ReadLe16(Header + 28)) + ReadLe16(Header + 30) + ReadLe16(Header + 32);
    if (Variable > 0 && !Take(Variable)) return false;
    ++OutCount;
  }
  return true;
}

}  // namespace

bool AddZip64EndRecordsWhereNeeded(const FString& ArchivePath, FString& OutError) {
  auto Fail = [&](const FString& Why) {
    OutError = Why + " " + ArchivePath;
    return false;
  };
  FZipInputFile Archive;
  if (!Archive.Open(ArchivePath)) return Fail("cannot open the written archive");
  const std::optional<uint64> EndOffsetFound = FindEndRecord(Archive);
  if (!EndOffsetFound) return Fail("no end record in");
  // The records are rewritten from the end record to the end of the file,
  // so its comment must run to the end (as minizip writes it).
  const uint64 EndOffset = *EndOffsetFound;
  std::vector<uint8> Tail(static_cast<std::size_t>(Archive.Size() - EndOffset));
  if (!Archive.ReadAt(EndOffset, Tail.data(), Tail.size())) return Fail("cannot read");
  if (ZipEndRecordSize + ReadLe16(&Tail[20]) != Tail.size()) return Fail("data follows the end record in");
  FScopedFd Fd(::open(ArchivePath.c_str(), O_RDWR | O_CLOEXEC));
  if (!Fd.IsValid()) return Fail("cannot open the written archive");
  if (EndOffset >= Zip64LocatorSize) {
    uint8 Locator[4];
    if (ReadExactAt(Fd.Get(), EndOffset - Zip64LocatorSize, Locator, sizeof(Locator)) &&
        ReadLe32(Locator) == Zip64LocatorSignature)
      return true;
  }
  const uint8* End = Tail.data();
  const uint64 DirectorySize = ReadLe32(End + 12);
  const uint64 DirectoryOffset = ReadLe32(End + 16);
  if (ReadLe16(End + 10) < ZipSaturated16 && DirectorySize < ZipSaturated32 && DirectoryOffset < ZipSaturated32)
    return true;
  if (DirectoryOffset + DirectorySize != EndOffset) return Fail("the directory does not end at the end record in");
  uint64 Entries = 0;
  if (!CountEntries(Fd.Get(), DirectoryOffset, DirectorySize, Entries)) return Fail("cannot walk the directory of");

  // The zip64 end record and its locator go where the end record was; the
  // end record follows with its fields saturated where they overflow.
  const std::vector<uint8> Comment(End + ZipEndRecordSize, static_cast<const uint8*>(Tail.data() + Tail.size()));
  std::vector<uint8> Records(Zip64EndRecordSize + Zip64LocatorSize + ZipEndRecordSize + Comment.size(), 0);
  uint8* Record = Records.data();
  WriteLe32(Record, Zip64EndRecordSignature);
  WriteLe64(Record + 4, Zip64EndRecordSize - 12);
  WriteLe16(Record + 12, (3u << 8) | 45u);
  WriteLe16(Record + 14, 45);
  WriteLe64(Record + 24, Entries);
  WriteLe64(Record + 32, Entries);
  WriteLe64(Record + 40, DirectorySize);
  WriteLe64(Record + 48, DirectoryOffset);
  uint8* Locator = Record + Zip64EndRecordSize;
  WriteLe32(Locator, Zip64LocatorSignature);
  WriteLe64(Locator + 8, EndOffset);
  WriteLe32(Locator + 16, 1);
  uint8* NewEnd = Locator + Zip64LocatorSize;
  std::memcpy(NewEnd, End, ZipEndRecordSize);
  const uint16 ShortCount = static_cast<uint16>(std::min<uint64>(Entries, ZipSaturated16));
  WriteLe16(NewEnd + 8, ShortCount);
  WriteLe16(NewEnd + 10, ShortCount);
  std::copy(Comment.begin(), Comment.end(), NewEnd + ZipEndRecordSize);
  if (!WriteExact(Fd.Get(), EndOffset, Records.data(), Records.size())) return Fail("cannot write the zip64 end of");
  if (!Fd.Close()) return Fail("cannot write the zip64 end of");
  return true;
}

}  // namespace kelvo::zip
