#include "cloud/zip/ZipDirectory.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "cloud/zip/ZipFormat.h"

namespace kelvo::zip {
namespace {

constexpr uint16 ZipFlagStrongEncryption = 0x0040;
constexpr std::size_t DirectoryWindowBytes = std::size_t(1) << 20;

bool Damaged(FString& OutError, const FString& Why) {
  OutError = "the archive's directory is damaged: " + Why;
  return false;
}

// Where the directory is, as its end records tell.
struct FDirectoryPlace {
  uint64 Offset = 0;
  uint64 Size = 0;
  uint64 Entries = 0;
  // The byte after the directory: the zip64 end record, else the end record.
  uint64 End = 0;
  bool bZip64 = false;
};

bool ReadDirectoryPlace(const FZipInputFile& File, FDirectoryPlace& Out, FString& OutError) {
  const std::optional<uint64> EndAt = FindEndRecord(File);
  if (!EndAt) {
    OutError = "not a zip archive (no end of central directory record)";
    return false;
  }
  uint8 End[ZipEndRecordSize];
  if (!File.ReadAt(*EndAt, End, sizeof(End))) return Damaged(OutError, "cannot read its end record");
  if (ReadLe16(End + 4) != 0 || ReadLe16(End + 6) != 0 || ReadLe16(End + 8) != ReadLe16(End + 10))
    return Damaged(OutError, "archives split over several files are not supported");
  Out.Entries = ReadLe16(End + 10);
  Out.Size = ReadLe32(End + 12);
  Out.Offset = ReadLe32(End + 16);
  Out.End = *EndAt;

  uint8 Locator[Zip64LocatorSize];
  if (*EndAt < Zip64LocatorSize || !File.ReadAt(*EndAt - Zip64LocatorSize, Locator, sizeof(Locator)) ||
      ReadLe32(Locator) != Zip64LocatorSignature)
    return true;
  // The record normally sits right before its locator; the locator's own
  // offset is off by any data in front of the archive.
  uint8 Record[Zip64EndRecordSize];
  const uint64 Before = *EndAt - Zip64LocatorSize;
  std::optional<uint64> RecordAt;
  std::vector<uint64> Candidates{ReadLe64(Locator + 8)};
  if (Before >= Zip64EndRecordSize) Candidates.insert(Candidates.begin(), Before - Zip64EndRecordSize);
  for (const uint64 At : Candidates) {
    if (Before >= Zip64EndRecordSize && At <= Before - Zip64EndRecordSize && File.ReadAt(At, Record, sizeof(Record)) &&
        ReadLe32(Record) == Zip64EndRecordSignature) {
      RecordAt = At;
      break;
    }
  }
  if (!RecordAt) return Damaged(OutError, "its zip64 end record is missing");
  if (ReadLe32(Record + 16) != 0 || ReadLe32(Record + 20) != 0 || ReadLe64(Record + 24) != ReadLe64(Record + 32))
    return Damaged(OutError, "archives split over several files are not supported");
  Out.Entries = ReadLe64(Record + 32);
  Out.Size = ReadLe64(Record + 40);
  Out.Offset = ReadLe64(Record + 48);
  Out.End = *RecordAt;
  Out.bZip64 = true;
  return true;
}

// Sequential reads through the directory with a window of the file.
class FDirectoryCursor {
 public:
  FDirectoryCursor(const FZipInputFile& InFile, uint64 InStart, uint64 InSize)
      : File(InFile), Start(InStart), Size(InSize) {}

  uint64 Remaining() const { return Size - Position; }
  // The next `Count` bytes, or null when the directory or the file ends first.
  const uint8* Take(std::size_t Count) {
    static constexpr uint8 Nothing = 0;
    if (Count > Remaining()) return nullptr;
    if (Count == 0) return &Nothing;
    if (Position < WindowAt || Position + Count > WindowAt + Window.size()) {
      const uint64 Load = std::min<uint64>(std::max(DirectoryWindowBytes, Count), Remaining());
      Window.resize(static_cast<std::size_t>(Load));
      WindowAt = Position;
      if (!File.ReadAt(Start + WindowAt, Window.data(), Window.size())) {
        Window.clear();
        return nullptr;
      }
    }
    const uint8* At = Window.data() + (Position - WindowAt);
    Position += Count;
    return At;
  }

 private:
  const FZipInputFile& File;
  uint64 Start;
  uint64 Size;
  uint64 Position = 0;
  uint64 WindowAt = 0;
  std::vector<uint8> Window;
};

// Replaces the saturated 32-bit fields by the values of the zip64 extra
// field, in the order the format gives them.
bool ApplyZip64Extra(const uint8* Extra, std::size_t ExtraSize, FZipEntryRecord& Entry) {
  uint64* Wanted[] = {&Entry.UncompressedSize, &Entry.CompressedSize, &Entry.LocalHeaderOffset};
  const bool bNeeded[] = {Entry.UncompressedSize == ZipSaturated32, Entry.CompressedSize == ZipSaturated32,
                          Entry.LocalHeaderOffset == ZipSaturated32};
  if (!bNeeded[0] && !bNeeded[1] && !bNeeded[2]) return true;
  for (std::size_t At = 0; At + 4 <= ExtraSize;) {
    const uint16 Id = ReadLe16(Extra + At);
    const std::size_t Length = ReadLe16(Extra + At + 2);
    if (At + 4 + Length > ExtraSize) break;
    if (Id == Zip64ExtraId) {
      std::size_t Field = At + 4;
      for (std::size_t i = 0; i < 3; ++i) {
        if (!bNeeded[i]) continue;
        if (Field + 8 > At + 4 + Length) return false;
        *Wanted[i] = ReadLe64(Extra + Field);
        Field += 8;
      }
      return true;
    }
    At += 4 + Length;
  }
  return false;
}

bool ReadCentralHeaders(const FZipInputFile& File, const FDirectoryPlace& Place, uint64 Bias,
                        std::vector<FZipEntryRecord>& OutEntries, FString& OutError) {
  FDirectoryCursor Cursor(File, Place.Offset + Bias, Place.Size);
  OutEntries.clear();
  OutEntries.reserve(static_cast<std::size_t>(std::min<uint64>(Place.Entries, Place.Size / ZipCentralHeaderSize)));
  while (Cursor.Remaining() > 0) {
    const uint8* Header = Cursor.Take(ZipCentralHeaderSize);
    if (!Header || ReadLe32(Header) != ZipCentralHeaderSignature)
      return Damaged(OutError, "entry " + std::to_string(OutEntries.size() + 1) + " has no valid header");
    FZipEntryRecord Entry;
    Entry.Flags = ReadLe16(Header + 8);
    Entry.Method = ReadLe16(Header + 10);
    Entry.DosTime = ReadLe16(Header + 12);
    Entry.DosDate = ReadLe16(Header + 14);
    Entry.Crc = ReadLe32(Header + 16);
    Entry.CompressedSize = ReadLe32(Header + 20);
    Entry.UncompressedSize = ReadLe32(Header + 24);
    const std::size_t NameSize = ReadLe16(Header + 28);
    const std::size_t ExtraSize = ReadLe16(Header + 30);
    const std::size_t CommentSize = ReadLe16(Header + 32);
    const uint16 Disk = ReadLe16(Header + 34);
    Entry.LocalHeaderOffset = ReadLe32(Header + 42);

    const uint8* Name = Cursor.Take(NameSize);
    if (!Name) return Damaged(OutError, "entry " + std::to_string(OutEntries.size() + 1) + " is cut short");
    Entry.Name.assign(reinterpret_cast<const char*>(Name), NameSize);
    const uint8* Extra = Cursor.Take(ExtraSize);
    if (!Extra || !Cursor.Take(CommentSize)) return Damaged(OutError, "entry " + Entry.Name + " is cut short");
    if (!ApplyZip64Extra(Extra, ExtraSize, Entry))
      return Damaged(OutError, "entry " + Entry.Name + " lacks the zip64 sizes its header calls for");
    if (Disk != 0 && Disk != ZipSaturated16)
      return Damaged(OutError, "archives split over several files are not supported");
    OutEntries.push_back(std::move(Entry));
  }
  const uint64 Found = OutEntries.size();
  // Writers without zip64 records store the count cut to 16 bits or
  // saturated; the directory's own size still tells every entry.
  const bool bCountFits =
      Found == Place.Entries || (!Place.bZip64 && (Found % 0x10000 == Place.Entries ||
                                                   (Place.Entries == ZipSaturated16 && Found >= ZipSaturated16)));
  if (!bCountFits)
    return Damaged(OutError,
                   "it lists " + std::to_string(Place.Entries) + " entries but holds " + std::to_string(Found));
  return true;
}

// Finds each entry's data behind its local header and refuses data outside
// the archive, inside the directory, or shared between entries.
bool PlaceEntryData(const FZipInputFile& File, uint64 DirectoryStart, uint64 Bias,
                    std::vector<FZipEntryRecord>& Entries, FString& OutError) {
  for (FZipEntryRecord& Entry : Entries) {
    const FString Where = "entry \"" + Entry.Name + "\"";
    if (Entry.LocalHeaderOffset > DirectoryStart - Bias ||
        DirectoryStart - Bias - Entry.LocalHeaderOffset < ZipLocalHeaderSize)
      return Damaged(OutError, Where + " starts outside the archive");
    Entry.LocalHeaderOffset += Bias;
    uint8 Local[ZipLocalHeaderSize];
    if (!File.ReadAt(Entry.LocalHeaderOffset, Local, sizeof(Local)) || ReadLe32(Local) != ZipLocalHeaderSignature)
      return Damaged(OutError, Where + " has no local header");
    Entry.DataOffset = Entry.LocalHeaderOffset + ZipLocalHeaderSize + ReadLe16(Local + 26) + ReadLe16(Local + 28);
    if (Entry.DataOffset > DirectoryStart || Entry.CompressedSize > DirectoryStart - Entry.DataOffset)
      return Damaged(OutError, Where + " has data past the end of the archive's entries");
  }
  std::vector<std::size_t> Order(Entries.size());
  std::iota(Order.begin(), Order.end(), std::size_t(0));
  std::sort(Order.begin(), Order.end(),
            [&](std::size_t A, std::size_t B) { return Entries[A].LocalHeaderOffset < Entries[B].LocalHeaderOffset; });
  for (std::size_t i = 1; i < Order.size(); ++i) {
    const FZipEntryRecord& Before = Entries[Order[i - 1]];
    const FZipEntryRecord& After = Entries[Order[i]];
    if (Before.DataOffset + Before.CompressedSize > After.LocalHeaderOffset) {
      OutError =
          "entries \"" + Before.Name + "\" and \"" + After.Name + "\" overlap in the archive (possible zip bomb)";
      return false;
    }
  }
  return true;
}

FString MethodName(uint16 Method) {
  switch (Method) {
    case 1:
      return "shrunk";
    case 6:
      return "imploded";
    case 9:
      return "deflate64";
    case 12:
      return "bzip2";
    case 14:
      return "LZMA";
    case 93:
      return "Zstandard";
    case 95:
      return "xz";
    case 96:
      return "JPEG";
    case 97:
      return "WavPack";
    case 98:
      return "PPMd";
    default:
      return "unknown";
  }
}

}  // namespace

std::optional<uint64> FindEndRecord(const FZipInputFile& File) {
  if (File.Size() < ZipEndRecordSize) return std::nullopt;
  const uint64 TailSize = std::min<uint64>(File.Size(), ZipEndRecordSize + ZipMaxCommentSize);
  std::vector<uint8> Tail(static_cast<std::size_t>(TailSize));
  const uint64 TailStart = File.Size() - TailSize;
  if (!File.ReadAt(TailStart, Tail.data(), Tail.size())) return std::nullopt;
  std::optional<uint64> Fitting;
  for (std::size_t At = Tail.size() - ZipEndRecordSize + 1; At-- > 0;) {
    if (ReadLe32(&Tail[At]) != ZipEndRecordSignature) continue;
    const std::size_t Ends = At + ZipEndRecordSize + ReadLe16(&Tail[At + 20]);
    if (Ends == Tail.size()) return TailStart + At;
    if (Ends < Tail.size() && !Fitting) Fitting = TailStart + At;
  }
  return Fitting;
}

bool ReadZipDirectory(const FZipInputFile& File, std::vector<FZipEntryRecord>& OutEntries, FString& OutError) {
  OutEntries.clear();
  FDirectoryPlace Place;
  if (!ReadDirectoryPlace(File, Place, OutError)) return false;
  if (Place.Offset > Place.End || Place.Size > Place.End - Place.Offset)
    return Damaged(OutError, "it points past its own end");
  if (Place.Entries > Place.Size / ZipCentralHeaderSize)
    return Damaged(OutError, "it claims " + std::to_string(Place.Entries) + " entries in " +
                                 std::to_string(Place.Size) + " bytes");
  // Bytes in front of the archive (a self-extracting stub) shift every offset.
  const uint64 Bias = Place.End - Place.Offset - Place.Size;
  if (!ReadCentralHeaders(File, Place, Bias, OutEntries, OutError)) return false;
  return PlaceEntryData(File, Place.Offset + Bias, Bias, OutEntries, OutError);
}

FString WhyEntryIsNotDecodable(const FZipEntryRecord& Entry) {
  const FString Which = "entry \"" + Entry.Name + "\" ";
  if ((Entry.Flags & ZipFlagStrongEncryption) != 0)
    return Which + "uses strong encryption (method " + std::to_string(Entry.Method) + "), which is not supported";
  if (Entry.Method == ZipMethodAes) return Which + "is AES-encrypted (method 99), which is not supported";
  if (Entry.Method != ZipMethodStored && Entry.Method != ZipMethodDeflated)
    return Which + "uses compression method " + std::to_string(Entry.Method) + " (" + MethodName(Entry.Method) +
           "), which is not supported";
  return {};
}

}  // namespace kelvo::zip
