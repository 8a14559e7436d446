/*
 * Unpacks a zip archive entry by entry into a target folder and stops at the first failure.
 * ExtractZipArchive opens the archive and moves minizip's cursor, while FArchiveExtractor works on
 * whichever entry the cursor points at, so the two must advance in step. An entry's name is
 * checked first, then its parent folders are made, then its data is streamed through one shared
 * buffer into an FPendingFile. That file is renamed into place only after the CRC check passes.
 * Files finished before a failure stay on disk.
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
#include <vector>

#include "cloud/zip/ZipCrypto.h"
#include "cloud/zip/ZipEntryName.h"
#include "cloud/zip/ZipHandles.h"
#include "engine/core/Paths.h"
#include "engine/core/ScopedFd.h"

namespace kelvo::zip {
namespace {

// The buffer also holds the terminating zero, so 511 bytes is the longest name accepted.
constexpr std::size_t NameBufferBytes = 512;
constexpr int64 MaxBufferSize = int64(64) << 20;

// Reads errno, so call it straight after the failed system call, before anything else can
// overwrite it.
FString Errno(const FString& What, const FString& Path) { return What + " " + Path + ": " + std::strerror(errno); }

// Makes each missing folder of `Relative` below `Root`; refuses to pass
// through a symbolic link or a file.
bool MakeFoldersBelow(const FString& Root, std::string_view Relative, FString& OutError) {
  // Empty parts and "." are skipped: "a//b/" below "/out" checks or makes "/out/a" and then
  // "/out/a/b". A ".." gets no special treatment here, so the caller must have checked the name
  // first.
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
    // lstat looks at the link itself; stat would follow it and report the folder it points to, and
    // the link would go unnoticed.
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
    // EEXIST counts as success because the folder may have appeared since the lstat above.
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
    // A name in the same folder keeps the later rename within one file system. mkstemp fills in
    // the X characters in place, so TempPath then holds the real name.
    TempPath = FinalPath + ".partXXXXXX";
    Fd = FScopedFd(::mkstemp(TempPath.data()));
    if (!Fd.IsValid()) {
      OutError = Errno("cannot create", FinalPath);
      return false;
    }
    ::fchmod(Fd.Get(), 0644);
    return true;
  }
  // Discards the file unless Commit succeeded, which lets the extractor return early on an error
  // without leaving partial output behind.
  ~FPendingFile() {
    Fd.Reset();
    if (!bCommitted && !TempPath.empty()) ::unlink(TempPath.c_str());
  }
  FPendingFile() = default;
  FPendingFile(const FPendingFile&) = delete;
  FPendingFile& operator=(const FPendingFile&) = delete;

  bool Write(const uint8* Data, std::size_t Size, FString& OutError) {
    while (Size > 0) {
      // write may take fewer bytes than it was given: if 5000 of 8192 are taken, the next pass
      // offers the remaining 3192. An interrupted call is simply repeated.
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
    // Closing comes before the rename because some file systems report a failed write only at
    // close, and such a file must not take the final name.
    if (!Fd.Close()) {
      OutError = Errno("cannot write", FinalPath);
      return false;
    }
    if (::rename(TempPath.c_str(), FinalPath.c_str()) != 0) {
      OutError = Errno("cannot write", FinalPath);
      return false;
    }
    // From here on the temporary name is gone, and the destructor must not try to remove it.
    bCommitted = true;
    return true;
  }

 private:
  FString FinalPath;
  FString TempPath;
  FScopedFd Fd;
  bool bCommitted = false;
};

class FArchiveExtractor {
 public:
  // A buffer size of zero or less becomes 8192, and one above 64 MiB is cut to 64 MiB, so the size
  // fits the int and unsigned counts that minizip and zlib use.
  FArchiveExtractor(const FZipExtractRequest& InRequest, unzFile InZip)
      : Request(InRequest),
        Zip(InZip),
        Buffer(static_cast<std::size_t>(
            std::clamp<int64>(InRequest.BufferSize > 0 ? InRequest.BufferSize : 8192, 1, MaxBufferSize))) {
    // Trailing slashes are dropped because paths are built by adding "/" and the entry name:
    // "/out//" becomes "/out", while "/" alone is kept.
    Target = FPaths::ConvertRelativePathToFull(Request.TargetFolder);
    while (Target.size() > 1 && Target.back() == '/') Target.pop_back();
  }

  bool PrepareTarget(FString& OutError) {
    std::error_code ec;
    // The error code is not consulted; what counts is whether the folder is there afterwards,
    // however it came to exist.
    std::filesystem::create_directories(std::filesystem::path(Target), ec);
    if (!FPaths::DirectoryExists(Target)) return Fail(OutError, "cannot make the folder " + Target);
    return true;
  }

  // Handles the entry under the cursor; Number serves only messages and the callback. True also
  // covers folder entries and existing files that were left alone, neither of which triggers the
  // callback.
  bool ExtractEntry(int64 Number, int64 Total, FString& OutError) {
    unz_file_info64 Info{};
    char NameBuffer[NameBufferBytes] = {};
    if (unzGetCurrentFileInfo64(Zip, &Info, NameBuffer, sizeof(NameBuffer), nullptr, 0, nullptr, 0) != UNZ_OK)
      return Fail(OutError, "cannot read the header of entry " + std::to_string(Number));
    // size_filename is the full length recorded in the archive, while the buffer holds at most its
    // own size. Without this test a cut-off name would be used as if it were whole.
    if (Info.size_filename >= NameBufferBytes)
      return Fail(OutError, "entry " + std::to_string(Number) + " has a name longer than " +
                                std::to_string(NameBufferBytes - 1) + " bytes");
    // The recorded length is used rather than the first zero byte, so that anything behind an
    // embedded zero reaches the name check too.
    const FString Name(NameBuffer, Info.size_filename);
    if (const FString Why = WhyEntryNameIsUnsafe(Name); !Why.empty())
      return Fail(OutError, "refused entry \"" + FString(NameBuffer) + "\": " + Why);
    // One leading slash is dropped, so "/a/b.txt" lands at "a/b.txt" below the target. front()
    // needs a non-empty name.
    const std::string_view Relative = std::string_view(Name).substr(Name.front() == '/' ? 1 : 0);

    // A trailing slash marks a folder entry, and an empty rest means the target folder itself;
    // neither has data to write.
    if (Relative.empty() || Relative.back() == '/') return MakeFoldersBelow(Target, Relative, OutError);

    const std::size_t Slash = Relative.rfind('/');
    // Archives need not list their folders, so "a/b/c.txt" has "a/b" made here first.
    if (Slash != std::string_view::npos && !MakeFoldersBelow(Target, Relative.substr(0, Slash), OutError)) return false;
    const FString OutputPath = Target + "/" + FString(Relative);

    struct stat Existing {};
    // Links and folders in the way are errors even with bForce; only an ordinary existing file is
    // subject to that flag.
    if (::lstat(OutputPath.c_str(), &Existing) == 0) {
      if (S_ISLNK(Existing.st_mode)) return Fail(OutError, "refused to write through the symbolic link " + OutputPath);
      if (S_ISDIR(Existing.st_mode)) return Fail(OutError, "a folder is in the way of " + OutputPath);
      if (!Request.bForce) return true;
    }

    if ((Info.flag & ZipFlagEncrypted) != 0) {
      if (Request.Password.empty()) return Fail(OutError, "entry " + Name + " is encrypted and no password was given");
      if (!ExtractEncrypted(Info, Name, OutputPath, OutError)) return false;
    } else if (!ExtractPlain(Info, Name, OutputPath, OutError)) {
      return false;
    }
    if (Request.OnFileExtracted) Request.OnFileExtracted(Number, Total, Name, OutputPath);
    return true;
  }

  const FString& GetTarget() const { return Target; }

 private:
  static bool Fail(FString& OutError, FString Why) {
    OutError = std::move(Why);
    return false;
  }

  // Counts bytes before they are written, so the block that would cross the limit never reaches
  // the disk. The sum covers the whole run: with a limit of 100, entries of 60 and 40 bytes pass
  // and one more byte fails.
  bool Account(std::size_t Bytes, FString& OutError) {
    WrittenBytes += Bytes;
    if (WrittenBytes > Request.MaxTotalBytes)
      return Fail(OutError, "the archive unpacks to more than " + std::to_string(Request.MaxTotalBytes) + " bytes");
    return true;
  }

  bool ExtractPlain(const unz_file_info64& Info, const FString& Name, const FString& OutputPath, FString& OutError) {
    (void)Info;
    if (unzOpenCurrentFile(Zip) != UNZ_OK) return Fail(OutError, "cannot open entry " + Name);
    FPendingFile File;
    bool bOk = File.Open(OutputPath, OutError);
    while (bOk) {
      const int Got = unzReadCurrentFile(Zip, Buffer.data(), static_cast<unsigned>(Buffer.size()));
      if (Got == 0) break;
      if (Got < 0) {
        bOk = Fail(OutError, "cannot read entry " + Name + " (damaged data)");
        break;
      }
      bOk = Account(static_cast<std::size_t>(Got), OutError) &&
            File.Write(Buffer.data(), static_cast<std::size_t>(Got), OutError);
    }
    // minizip compares the CRC when an entry is closed after being read to its end, so this result
    // must be known before Commit. The entry is closed after a failure as well, and the bOk tests
    // keep the first error message.
    const int Closed = unzCloseCurrentFile(Zip);
    if (bOk && Closed == UNZ_CRCERROR)
      bOk = Fail(OutError, "entry " + Name + " fails its CRC check");
    else if (bOk && Closed != UNZ_OK)
      bOk = Fail(OutError, "cannot read entry " + Name);
    return bOk && File.Commit(OutError);
  }

  // Encrypted entries are read raw and deciphered here; the minizip in use
  // cannot decrypt them itself.
  bool ExtractEncrypted(const unz_file_info64& Info, const FString& Name, const FString& OutputPath,
                        FString& OutError) {
    // The raw read below leaves decompression to this method, which handles only stored and
    // deflated data.
    if (Info.compression_method != 0 && Info.compression_method != Z_DEFLATED)
      return Fail(OutError, "entry " + Name + " uses an encryption or compression method that is not supported");
    int Method = 0;
    int Level = 0;
    // The last argument asks for raw bytes: minizip neither inflates them nor checks their CRC, so
    // both are done below.
    if (unzOpenCurrentFile2(Zip, &Method, &Level, 1) != UNZ_OK) return Fail(OutError, "cannot open entry " + Name);
    struct FCloseEntry {
      unzFile Zip;
      ~FCloseEntry() { unzCloseCurrentFile(Zip); }
    } CloseEntry{Zip};

    // The keys change with each byte, so this one object must decipher the header and then the
    // data, in archive order.
    FZipCryptoKeys Keys(Request.Password);
    std::array<uint8, ZipCryptoHeaderSize> Header{};
    if (unzReadCurrentFile(Zip, Header.data(), Header.size()) != static_cast<int>(Header.size()))
      return Fail(OutError, "entry " + Name + " is too short for its encryption header");
    // An entry with a data descriptor was begun before its CRC was known, so the high byte of its
    // DOS time is used instead. A dosDate of 0x5A8B7C40 gives 0x7C; otherwise a CRC of 0x12345678
    // gives 0x12.
    const uint8 CheckByte = (Info.flag & ZipFlagDataDescriptor) != 0 ? static_cast<uint8>((Info.dosDate >> 8) & 0xFF)
                                                                     : static_cast<uint8>(Info.crc >> 24);
    // One byte lets about one wrong password in 256 through; the CRC and size test at the end
    // catches those.
    if (!CheckEncryptedHeader(Keys, Header, CheckByte)) return Fail(OutError, "wrong password for entry " + Name);

    FPendingFile File;
    if (!File.Open(OutputPath, OutError)) return false;
    uLong Crc = crc32(0L, Z_NULL, 0);
    uint64 Size = 0;
    // Takes the final plain bytes of both stored and deflated entries, so the CRC and size match
    // what the archive records.
    auto Deliver = [&](const uint8* Data, std::size_t Count) {
      Crc = crc32(Crc, Data, static_cast<uInt>(Count));
      Size += Count;
      return Account(Count, OutError) && File.Write(Data, Count, OutError);
    };

    z_stream Stream{};
    const bool bDeflated = Method == Z_DEFLATED;
    // Negative window bits select raw deflate without a zlib header or trailer, the form zip
    // entries use.
    if (bDeflated && inflateInit2(&Stream, -MAX_WBITS) != Z_OK) return Fail(OutError, "cannot start decompression");
    struct FEndInflate {
      z_stream* Stream;
      ~FEndInflate() {
        if (Stream) inflateEnd(Stream);
      }
    } EndInflate{bDeflated ? &Stream : nullptr};

    // Inflated data needs its own output space, at least 64 KiB even when the read buffer is tiny.
    // Stored data is written straight from Buffer.
    std::vector<uint8> Out(bDeflated ? std::max<std::size_t>(Buffer.size(), 65536) : 0);
    // Stored data has no end mark and counts as ended from the start; deflated data must reach
    // Z_STREAM_END.
    bool bEnded = !bDeflated;
    for (;;) {
      const int Got = unzReadCurrentFile(Zip, Buffer.data(), static_cast<unsigned>(Buffer.size()));
      if (Got < 0) return Fail(OutError, "cannot read entry " + Name + " (damaged data)");
      if (Got == 0) break;
      Keys.Decrypt(std::span<uint8>(Buffer.data(), static_cast<std::size_t>(Got)));
      if (!bDeflated) {
        if (!Deliver(Buffer.data(), static_cast<std::size_t>(Got))) return false;
        continue;
      }
      if (bEnded) return Fail(OutError, "entry " + Name + " has data after its end");
      Stream.next_in = Buffer.data();
      Stream.avail_in = static_cast<uInt>(Got);
      while (Stream.avail_in > 0 && !bEnded) {
        Stream.next_out = Out.data();
        Stream.avail_out = static_cast<uInt>(Out.size());
        const int Rc = inflate(&Stream, Z_NO_FLUSH);
        // Z_BUF_ERROR only says that no progress was possible with the space and input given, so
        // it is not treated as damage.
        if (Rc != Z_OK && Rc != Z_STREAM_END && Rc != Z_BUF_ERROR)
          return Fail(OutError, "cannot read entry " + Name + " (damaged data or wrong password)");
        const std::size_t Produced = Out.size() - Stream.avail_out;
        if (Produced > 0 && !Deliver(Out.data(), Produced)) return false;
        if (Rc == Z_STREAM_END) bEnded = true;
        if (Rc == Z_BUF_ERROR && Produced == 0) break;
      }
      // Output may still be waiting in the inflater.
      while (!bEnded && Stream.avail_in == 0) {
        // If input that inflates to 150000 bytes is taken in by the first call with a 65536-byte
        // Out, the loop above delivers 65536 and this one 65536 and then 18928. An empty pass
        // means the inflater needs the next chunk.
        Stream.next_out = Out.data();
        Stream.avail_out = static_cast<uInt>(Out.size());
        const int Rc = inflate(&Stream, Z_NO_FLUSH);
        const std::size_t Produced = Out.size() - Stream.avail_out;
        if (Produced > 0 && !Deliver(Out.data(), Produced)) return false;
        if (Rc == Z_STREAM_END) bEnded = true;
        if (Produced == 0 || (Rc != Z_OK && Rc != Z_STREAM_END)) break;
      }
    }
    if (!bEnded) return Fail(OutError, "entry " + Name + " ends early");
    // Replaces the check that minizip skips for raw reads; only after it may the file take its
    // final name.
    if (Crc != Info.crc || Size != Info.uncompressed_size)
      return Fail(OutError, "entry " + Name + " fails its CRC check (damaged data or wrong password)");
    return File.Commit(OutError);
  }

  // Held by reference, so the request must outlive the extractor. Zip is borrowed too, and the
  // caller closes it.
  const FZipExtractRequest& Request;
  unzFile Zip;
  std::vector<uint8> Buffer;
  FString Target;
  // Never reset between entries, since the limit applies to the run.
  uint64 WrittenBytes = 0;
};

}  // namespace

FZipExtractResult ExtractZipArchive(const FZipExtractRequest& Request) {
  FZipExtractResult Result;
  FUnzReadHandle Zip(unzOpen64(Request.ArchivePath.c_str()));
  if (!Zip) {
    Result.Error = "not a zip archive or unreadable: " + Request.ArchivePath;
    return Result;
  }
  unz_global_info64 Global{};
  if (unzGetGlobalInfo64(Zip.get(), &Global) != UNZ_OK) {
    Result.Error = "cannot read the archive's directory: " + Request.ArchivePath;
    return Result;
  }
  const int64 Total = static_cast<int64>(Global.number_entry);
  if (Total == 0) {
    Result.Error = "the archive has no entries: " + Request.ArchivePath;
    return Result;
  }
  FArchiveExtractor Extractor(Request, Zip.get());
  if (!Extractor.PrepareTarget(Result.Error)) return Result;
  // Opening leaves the cursor on the first entry, so each pass extracts before it moves. The last
  // pass does not move, as stepping beyond the final entry returns an error: three entries take
  // two moves.
  for (int64 Number = 1; Number <= Total; ++Number) {
    if (!Extractor.ExtractEntry(Number, Total, Result.Error)) return Result;
    if (Number < Total && unzGoToNextFile(Zip.get()) != UNZ_OK) {
      Result.Error = "cannot move to entry " + std::to_string(Number + 1) + " of " + Request.ArchivePath;
      return Result;
    }
  }
  // Set only on full success; folders and files left as they were are included.
  Result.Count = Total;
  return Result;
}

}  // namespace kelvo::zip
