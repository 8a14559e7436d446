/*
 * Extracts a zip archive in two phases: a check of the whole directory, then a pass that writes
 * the entries in order. ExtractZipArchive opens the file and reads the directory,
 * FArchiveExtractor applies the limits and picks the output paths, FEntryDecoder turns stored
 * bytes into plain ones, and FPendingFile holds the output until it is verified. Data is pushed:
 * the decoder hands plain bytes to a sink that counts, checksums and writes them. One read buffer
 * and one count of written bytes are shared by all entries of a run, so entries must be handled
 * one at a time.
 */
#include "cloud/zip/ZipArchiveReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "cloud/zip/ZipCrypto.h"
#include "cloud/zip/ZipEntryName.h"
#include "cloud/zip/ZipDirectory.h"
#include "cloud/zip/ZipInputFile.h"
#include "engine/core/Paths.h"
#include "engine/core/ScopedFd.h"

namespace kelvo::zip {
namespace {

constexpr std::size_t NameBufferBytes = 512;
// 64 MiB. The cap also keeps chunk sizes within zlib's 32-bit uInt counters.
constexpr int64 MaxBufferSize = int64(64) << 20;

FString Errno(const FString& What, const FString& Path) { return What + " " + Path + ": " + std::strerror(errno); }

// Makes each missing folder of `Relative` below `Root`; refuses to pass
// through a symbolic link or a file.
bool MakeFoldersBelow(const FString& Root, std::string_view Relative, FString& OutError) {
  // Grows one part at a time, so every level is examined before the next is entered. "a//./b"
  // visits Root/a and Root/a/b. A ".." part gets no special treatment here, so names must have
  // passed Check first.
  FString Path = Root;
  std::size_t Start = 0;
  while (Start < Relative.size()) {
    std::size_t End = Relative.find('/', Start);
    if (End == std::string_view::npos) End = Relative.size();
    const std::string_view Part = Relative.substr(Start, End - Start);
    Start = End + 1;
    if (Part.empty() || Part == ".") continue;
    Path += '/';
    Path.append(Part);
    struct stat Info {};
    // lstat looks at the link itself; stat would follow it and report the folder it points to.
    if (::lstat(Path.c_str(), &Info) == 0) {
      if (S_ISLNK(Info.st_mode)) {
        OutError = "refused to extract through the symbolic link " + Path;
        return false;
      }
      if (!S_ISDIR(Info.st_mode)) {
        OutError = "a file is in the way of the folder " + Path;
        return false;
      }
      continue;
    }
    if (::mkdir(Path.c_str(), 0755) != 0 && errno != EEXIST) {
      OutError = Errno("cannot make the folder", Path);
      return false;
    }
  }
  return true;
}

// The output file under a temporary name beside its place.
class FPendingFile {
 public:
  bool Open(const FString& InFinalPath, FString& OutError) {
    FinalPath = InFinalPath;
    // mkstemp replaces the six X characters in place, so TempPath then holds the real name.
    // Staying in the same folder keeps the later rename on one file system.
    TempPath = FinalPath + ".partXXXXXX";
    Fd = FScopedFd(::mkstemp(TempPath.data()));
    if (!Fd.IsValid()) {
      OutError = Errno("cannot create", FinalPath);
      return false;
    }
    ::fchmod(Fd.Get(), 0644);
    return true;
  }
  // Covers every way out without a successful Commit, such as a CRC mismatch or a write error: the
  // partial file disappears and a file already at FinalPath is untouched.
  ~FPendingFile() {
    Fd.Reset();
    if (!bCommitted && !TempPath.empty()) ::unlink(TempPath.c_str());
  }
  FPendingFile() = default;
  FPendingFile(const FPendingFile&) = delete;
  FPendingFile& operator=(const FPendingFile&) = delete;

  bool Write(const uint8* Data, std::size_t Size, FString& OutError) {
    // write may accept less than asked. If 4096 of 8192 bytes are taken, Data moves on by 4096 and
    // the loop writes the other 4096. An interrupting signal is no error and leads to another try.
    while (Size > 0) {
      const ssize_t Done = ::write(Fd.Get(), Data, Size);
      if (Done < 0 && errno == EINTR) continue;
      if (Done <= 0) {
        OutError = Errno("cannot write", FinalPath);
        return false;
      }
      Data += Done;
      Size -= static_cast<std::size_t>(Done);
    }
    return true;
  }
  bool Commit(FString& OutError) {
    // Closing comes before the rename and its result counts, because some file systems report a
    // failed write no earlier than that.
    if (!Fd.Close()) {
      OutError = Errno("cannot write", FinalPath);
      return false;
    }
    // rename replaces an existing file in one step, so readers see the old content or the full new
    // one.
    if (::rename(TempPath.c_str(), FinalPath.c_str()) != 0) {
      OutError = Errno("cannot write", FinalPath);
      return false;
    }
    bCommitted = true;
    return true;
  }

 private:
  FString FinalPath;
  FString TempPath;
  FScopedFd Fd;
  bool bCommitted = false;
};

// Inflates or copies one entry's data, deciphering it first when needed,
// and hands on the plain bytes.
class FEntryDecoder {
 public:
  using FSink = std::function<bool(const uint8*, std::size_t)>;

  // Keeps references to the file, entry and buffer, which must outlive the decoder. Offset and
  // Remaining mark the compressed bytes not yet read.
  FEntryDecoder(const FZipInputFile& InFile, const FZipEntryRecord& InEntry, std::vector<uint8>& InBuffer)
      : File(InFile), Entry(InEntry), Buffer(InBuffer), Offset(InEntry.DataOffset), Remaining(InEntry.CompressedSize) {}

  // Checks the encryption header; false for a wrong password.
  bool StartDecryption(const FString& Password, FString& OutError) {
    // The keys change with every byte deciphered, so the header has to go through them before the
    // data, even though its content is dropped.
    Keys.emplace(Password);
    std::array<uint8, ZipCryptoHeaderSize> Header{};
    if (Remaining < Header.size() || !File.ReadAt(Offset, Header.data(), Header.size()))
      return Fail(OutError, "entry " + Entry.Name + " is too short for its encryption header");
    Offset += Header.size();
    Remaining -= Header.size();
    // With a data descriptor the CRC was not yet known when the header was written, so the high
    // byte of the time is used. A time of 0x7C41 gives 0x7C; otherwise a CRC of 0xA1B2C3D4 gives
    // 0xA1. One byte lets about one wrong password in 256 through, and the CRC check at the end
    // has to catch those.
    const uint8 CheckByte = (Entry.Flags & ZipFlagDataDescriptor) != 0 ? static_cast<uint8>(Entry.DosTime >> 8)
                                                                       : static_cast<uint8>(Entry.Crc >> 24);
    if (!CheckEncryptedHeader(*Keys, Header, CheckByte))
      return Fail(OutError, "wrong password for entry " + Entry.Name);
    return true;
  }

  bool Run(const FSink& Deliver, FString& OutError) {
    // Some writers give an empty file no deflate stream at all.
    if (Remaining == 0 && Entry.UncompressedSize == 0) return true;
    return Entry.Method == ZipMethodDeflated ? Inflate(Deliver, OutError) : Copy(Deliver, OutError);
  }

 private:
  static bool Fail(FString& OutError, FString Why) {
    OutError = std::move(Why);
    return false;
  }

  // The next raw chunk of the entry, deciphered; 0 bytes at its end.
  bool NextChunk(std::size_t& OutSize, FString& OutError) {
    // With 20000 bytes left and a buffer of 8192, the calls return 8192, 8192, 3616 and then 0.
    OutSize = static_cast<std::size_t>(std::min<uint64>(Remaining, Buffer.size()));
    if (OutSize == 0) return true;
    if (!File.ReadAt(Offset, Buffer.data(), OutSize))
      return Fail(OutError, "cannot read entry " + Entry.Name + " (the archive is cut short or unreadable)");
    Offset += OutSize;
    Remaining -= OutSize;
    // The cipher carries its state across chunks, so they must be deciphered in file order and
    // once each.
    if (Keys) Keys->Decrypt(std::span<uint8>(Buffer.data(), OutSize));
    return true;
  }

  bool Copy(const FSink& Deliver, FString& OutError) {
    for (;;) {
      std::size_t Got = 0;
      if (!NextChunk(Got, OutError)) return false;
      if (Got == 0) return true;
      if (!Deliver(Buffer.data(), Got)) return false;
    }
  }

  bool Inflate(const FSink& Deliver, FString& OutError) {
    z_stream Stream{};
    // Negative window bits select raw deflate: zip entries carry no zlib header or trailer.
    if (inflateInit2(&Stream, -MAX_WBITS) != Z_OK) return Fail(OutError, "cannot start decompression");
    // Releases zlib's state on each of the returns below, including those where the sink refuses
    // data.
    struct FEndInflate {
      z_stream& Stream;
      ~FEndInflate() { inflateEnd(&Stream); }
    } EndInflate{Stream};
    // At least 64 KiB, so a tiny read buffer does not force tiny output steps as well.
    std::vector<uint8> Out(std::max<std::size_t>(Buffer.size(), 65536));
    for (;;) {
      // Refilled only when all input is used, because next_in points into Buffer and NextChunk
      // overwrites it.
      if (Stream.avail_in == 0) {
        std::size_t Got = 0;
        if (!NextChunk(Got, OutError)) return false;
        if (Got == 0) return Fail(OutError, "entry " + Entry.Name + " ends early (damaged data)");
        Stream.next_in = Buffer.data();
        Stream.avail_in = static_cast<uInt>(Got);
      }
      Stream.next_out = Out.data();
      Stream.avail_out = static_cast<uInt>(Out.size());
      const int Rc = inflate(&Stream, Z_NO_FLUSH);
      // Z_BUF_ERROR means no progress was possible this time, not damage; the next round brings
      // more input. If there is none, NextChunk returns 0 and the entry is reported as ending
      // early.
      if (Rc != Z_OK && Rc != Z_STREAM_END && Rc != Z_BUF_ERROR)
        return Fail(OutError, "cannot read entry " + Entry.Name +
                                  (Keys ? " (damaged data or wrong password)" : " (damaged data)"));
      const std::size_t Produced = Out.size() - Stream.avail_out;
      if (Produced > 0 && !Deliver(Out.data(), Produced)) return false;
      // The end mark inside the deflate stream finishes the entry, not the count of remaining
      // bytes.
      if (Rc == Z_STREAM_END) return true;
    }
  }

  const FZipInputFile& File;
  const FZipEntryRecord& Entry;
  std::vector<uint8>& Buffer;
  uint64 Offset;
  uint64 Remaining;
  std::optional<FZipCryptoKeys> Keys;
};

class FArchiveExtractor {
 public:
  // A buffer size of zero or less becomes 8192, and larger requests stop at MaxBufferSize. The
  // buffer is therefore never empty, which NextChunk needs because it takes a zero-sized chunk for
  // the end of the entry.
  FArchiveExtractor(const FZipExtractRequest& InRequest, const FZipInputFile& InFile)
      : Request(InRequest),
        File(InFile),
        Buffer(static_cast<std::size_t>(
            std::clamp<int64>(InRequest.BufferSize > 0 ? InRequest.BufferSize : 8192, 1, MaxBufferSize))) {
    Target = FPaths::ConvertRelativePathToFull(Request.TargetFolder);
    while (Target.size() > 1 && Target.back() == '/') Target.pop_back();
  }

  // Judges the whole archive before anything is written: names, methods and
  // the bytes it claims to unpack to.
  bool Check(const std::vector<FZipEntryRecord>& Entries, FString& OutError) const {
    uint64 Claimed = 0;
    for (const FZipEntryRecord& Entry : Entries) {
      if (Entry.Name.size() >= NameBufferBytes)
        return Fail(OutError, "an entry has a name longer than " + std::to_string(NameBufferBytes - 1) + " bytes");
      if (const FString Why = WhyEntryNameIsUnsafe(Entry.Name); !Why.empty())
        return Fail(OutError, "refused entry \"" + Entry.Name + "\": " + Why);
      // Folder entries produce no data, so neither their method nor their claimed size matters.
      if (IsFolderEntry(Entry)) continue;
      if (const FString Why = WhyEntryIsNotDecodable(Entry); !Why.empty()) return Fail(OutError, Why);
      // Adds no more than what is left below the 64-bit maximum. The sum sticks at that maximum
      // instead of wrapping round to a small number that would pass the bound.
      Claimed += std::min<uint64>(Entry.UncompressedSize, ~uint64(0) - Claimed);
    }
    const uint64 Bound = OutputBound();
    if (Claimed > Bound)
      return Fail(OutError, "the archive unpacks to " + std::to_string(Claimed) + " bytes, more than the " +
                                std::to_string(Bound) + " allowed for an archive of " + std::to_string(File.Size()) +
                                " bytes (possible zip bomb)");
    return true;
  }

  bool PrepareTarget(FString& OutError) {
    std::error_code ec;
    // The error code is ignored on purpose of the test that follows: what counts is that the
    // folder exists, whether made now or earlier.
    std::filesystem::create_directories(std::filesystem::path(Target), ec);
    if (!FPaths::DirectoryExists(Target)) return Fail(OutError, "cannot make the folder " + Target);
    return true;
  }

  // Writes one entry, or makes its folder. Returning true also covers a file that was left alone
  // because it existed.
  bool ExtractEntry(const FZipEntryRecord& Entry, int64 Number, int64 Total, FString& OutError) {
    const FString& Name = Entry.Name;
    // Drops one leading slash, so "/a/b.txt" lands at a/b.txt below the target.
    const std::string_view Relative = std::string_view(Name).substr(!Name.empty() && Name.front() == '/' ? 1 : 0);
    if (IsFolderEntry(Entry)) return MakeFoldersBelow(Target, Relative, OutError);

    const std::size_t Slash = Relative.rfind('/');
    // Archives need not list their folders, so the parents are made from the file's own name.
    if (Slash != std::string_view::npos && !MakeFoldersBelow(Target, Relative.substr(0, Slash), OutError)) return false;
    const FString OutputPath = Target + "/" + FString(Relative);

    struct stat Existing {};
    if (::lstat(OutputPath.c_str(), &Existing) == 0) {
      if (S_ISLNK(Existing.st_mode)) return Fail(OutError, "refused to write through the symbolic link " + OutputPath);
      if (S_ISDIR(Existing.st_mode)) return Fail(OutError, "a folder is in the way of " + OutputPath);
      // Without bForce an existing file is skipped before decoding: no password or CRC check, no
      // callback and no bytes counted, yet the run goes on as a success.
      if (!Request.bForce) return true;
    }

    FEntryDecoder Decoder(File, Entry, Buffer);
    const bool bEncrypted = (Entry.Flags & ZipFlagEncrypted) != 0;
    if (bEncrypted) {
      if (Request.Password.empty()) return Fail(OutError, "entry " + Name + " is encrypted and no password was given");
      if (!Decoder.StartDecryption(Request.Password, OutError)) return false;
    }
    // Opened after the password check, so a rejected password leaves not even a temporary file.
    FPendingFile Output;
    if (!Output.Open(OutputPath, OutError)) return false;
    uLong Crc = crc32(0L, Z_NULL, 0);
    uint64 Size = 0;
    const auto Deliver = [&](const uint8* Data, std::size_t Count) {
      // Size never exceeds the recorded size, so the subtraction cannot wrap. With 100 bytes
      // recorded and 90 received, a chunk of 20 is more than the 10 left and is refused before it
      // is written.
      if (Count > Entry.UncompressedSize - Size)
        return Fail(OutError, "entry " + Name + " holds more data than its header says (damaged data)");
      Size += Count;
      Crc = crc32_z(Crc, Data, Count);
      // Counting comes first, so bytes beyond the bound do not reach the disk.
      return Account(Count, OutError) && Output.Write(Data, Count, OutError);
    };
    if (!Decoder.Run(Deliver, OutError)) return false;
    // The size comparison catches data that ends too soon; too much data was refused in Deliver.
    // Commit has to stay behind this check.
    if (Crc != Entry.Crc || Size != Entry.UncompressedSize)
      return Fail(OutError,
                  "entry " + Name + " fails its CRC check" + (bEncrypted ? " (damaged data or wrong password)" : ""));
    if (!Output.Commit(OutError)) return false;
    if (Request.OnFileExtracted) Request.OnFileExtracted(Number, Total, Name, OutputPath);
    return true;
  }

 private:
  static bool Fail(FString& OutError, FString Why) {
    OutError = std::move(Why);
    return false;
  }

  // A name ending in '/' (or nothing left after a leading '/') is a folder.
  static bool IsFolderEntry(const FZipEntryRecord& Entry) {
    return Entry.Name.empty() || Entry.Name.back() == '/' || Entry.Name == "/";
  }

  uint64 OutputBound() const {
    uint64 Bound = Request.MaxTotalBytes;
    // Dividing avoids an overflow in the product. With 16 GiB and a ratio of 1100, a 1000-byte
    // archive may write 1100000 bytes, while one above 15618062 bytes is held by MaxTotalBytes
    // alone.
    if (Request.MaxUnpackRatio > 0 && File.Size() <= Bound / Request.MaxUnpackRatio)
      Bound = File.Size() * Request.MaxUnpackRatio;
    return Bound;
  }

  bool Account(std::size_t Bytes, FString& OutError) {
    // Counts bytes really produced over the whole run, whereas Check could judge just the sizes
    // the directory claims.
    WrittenBytes += Bytes;
    if (WrittenBytes > OutputBound())
      return Fail(OutError, "the archive unpacks to more than " + std::to_string(OutputBound()) + " bytes");
    return true;
  }

  const FZipExtractRequest& Request;
  const FZipInputFile& File;
  std::vector<uint8> Buffer;
  FString Target;
  uint64 WrittenBytes = 0;
};

}  // namespace

FZipExtractResult ExtractZipArchive(const FZipExtractRequest& Request) {
  FZipExtractResult Result;
  FZipInputFile File;
  if (!File.Open(Request.ArchivePath)) {
    Result.Error = "not a zip archive or unreadable: " + Request.ArchivePath;
    return Result;
  }
  std::vector<FZipEntryRecord> Entries;
  if (!ReadZipDirectory(File, Entries, Result.Error)) {
    Result.Error += ": " + Request.ArchivePath;
    return Result;
  }
  // Treated as a failure because a Count of zero already means that to the caller.
  if (Entries.empty()) {
    Result.Error = "the archive has no entries: " + Request.ArchivePath;
    return Result;
  }
  FArchiveExtractor Extractor(Request, File);
  // The order matters: a refused archive does not even get its target folder made.
  if (!Extractor.Check(Entries, Result.Error) || !Extractor.PrepareTarget(Result.Error)) return Result;
  const int64 Total = static_cast<int64>(Entries.size());
  for (int64 Number = 1; Number <= Total; ++Number) {
    // The first failure ends the run with Count still zero. Files committed by earlier entries
    // stay on disk.
    if (!Extractor.ExtractEntry(Entries[static_cast<std::size_t>(Number - 1)], Number, Total, Result.Error))
      return Result;
  }
  Result.Count = Total;
  return Result;
}

}  // namespace kelvo::zip
