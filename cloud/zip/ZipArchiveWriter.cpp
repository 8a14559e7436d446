/*
 * Builds a zip archive from files and folders in a temporary file beside the target, then renames
 * it into place, so a failed run leaves an existing archive as it was. WriteZipArchive settles the
 * list of entries before it touches the disk, then feeds them one by one to FEntryWriter. Plain
 * entries let minizip compress and compute the CRC; encrypted ones do that work here and hand over
 * finished bytes. The zip handle must be closed before the end records are adjusted and the file
 * is moved.
 */
#include "cloud/zip/ZipArchiveWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "cloud/zip/ZipCrypto.h"
#include "cloud/zip/ZipEndRecords.h"
#include "cloud/zip/ZipEntryName.h"
#include "cloud/zip/ZipHandles.h"
#include "engine/core/FileManager.h"
#include "engine/core/Paths.h"

namespace kelvo::zip {
namespace {

namespace fs = std::filesystem;

// 1 MiB, small enough for the 32-bit lengths that zlib and minizip take.
constexpr std::size_t ReadChunkBytes = std::size_t(1) << 20;

// Reserves a file name beside the target; empty when the folder is not writable.
FString MakeTemporaryPath(const FString& Target) {
  // mkstemp fills in the X characters and creates the file, which reserves the name. Being beside
  // the target lets the later rename stay within one file system.
  FString Path = Target + ".part-XXXXXX";
  const int Fd = ::mkstemp(Path.data());
  if (Fd < 0) return {};
  // mkstemp makes the file private; an archive is an ordinary file.
  ::fchmod(Fd, 0644);
  ::close(Fd);
  return Path;
}

// Removes the temporary archive unless the run handed it over.
class FTemporaryArchive {
 public:
  explicit FTemporaryArchive(FString InPath) : Path(std::move(InPath)) {}
  ~FTemporaryArchive() {
    if (!bKept && !Path.empty()) {
      std::error_code ec;
      fs::remove(fs::path(Path), ec);
    }
  }
  FTemporaryArchive(const FTemporaryArchive&) = delete;
  FTemporaryArchive& operator=(const FTemporaryArchive&) = delete;
  const FString& GetPath() const { return Path; }
  bool MoveTo(const FString& Target, FString& OutError) {
    std::error_code ec;
    fs::rename(fs::path(Path), fs::path(Target), ec);
    if (ec) {
      OutError = "cannot move the archive into place: " + ec.message();
      return false;
    }
    // Set after the rename succeeded, so a failed move still has its temporary file removed by the
    // destructor.
    bKept = true;
    return true;
  }

 private:
  FString Path;
  bool bKept = false;
};

bool SameFile(const FString& A, const FString& B) {
  if (A == B) return true;
  std::error_code ec;
  // Compares the files themselves, so a link or another spelling of the path is recognised too. An
  // error, as when the target does not exist yet, counts as different.
  return fs::equivalent(fs::path(A), fs::path(B), ec) && !ec;
}

FString SystemError(const FString& What, const FString& Path) {
  return What + " " + Path + ": " + std::strerror(errno);
}

// Reads a file in chunks; false with a reason on any read error.
template <class FChunk>
bool ReadFileChunks(std::FILE* File, std::vector<uint8>& Buffer, FChunk&& OnChunk) {
  for (;;) {
    const std::size_t Got = std::fread(Buffer.data(), 1, Buffer.size(), File);
    if (Got > 0 && !OnChunk(std::span<uint8>(Buffer.data(), Got))) return false;
    // A short read means the end or an error, and ferror tells which. With a 1 MiB buffer a file
    // of 2.5 MiB gives three chunks; one of exactly 1 MiB needs a second read that returns nothing
    // and calls no OnChunk.
    if (Got < Buffer.size()) return std::ferror(File) == 0;
  }
}

// Made on Unix, so that readers take the names as they are and the mode
// bits from the external attributes.
constexpr uLong VersionMadeBy = (3u << 8) | 45u;

zip_fileinfo MakeFileInfo(const FString& DiskPath) {
  zip_fileinfo Info{};
  // The upper 16 bits hold the Unix mode: a regular file with 0644, whatever its mode on disk.
  Info.external_fa = static_cast<uLong>(0100644u) << 16;
  struct stat Status {};
  if (::stat(DiskPath.c_str(), &Status) == 0) {
    struct tm Local {};
    // DOS dates begin in 1980, and tm_year counts from 1900, hence 80. Files that are older or
    // cannot be examined keep a zero date; a tm_year of 122 is stored as 2022.
    if (::localtime_r(&Status.st_mtime, &Local) && Local.tm_year >= 80) {
      Info.tmz_date.tm_sec = static_cast<uInt>(Local.tm_sec);
      Info.tmz_date.tm_min = static_cast<uInt>(Local.tm_min);
      Info.tmz_date.tm_hour = static_cast<uInt>(Local.tm_hour);
      Info.tmz_date.tm_mday = static_cast<uInt>(Local.tm_mday);
      Info.tmz_date.tm_mon = static_cast<uInt>(Local.tm_mon);
      Info.tmz_date.tm_year = static_cast<uInt>(Local.tm_year + 1900);
    }
  }
  return Info;
}

// Adds files to one open archive. The read buffer is reused between entries, and both the zip
// handle and the request must outlive the writer.
class FEntryWriter {
 public:
  FEntryWriter(zipFile InZip, const FZipWriteRequest& InRequest) : Zip(InZip), Request(InRequest) {}

  bool Write(const FString& EntryName, const FString& DiskPath, FString& OutError) {
    FStdFile File(std::fopen(DiskPath.c_str(), "rb"));
    if (!File) {
      OutError = SystemError("cannot read", DiskPath);
      return false;
    }
    std::error_code ec;
    const uint64 Size = fs::file_size(fs::path(DiskPath), ec);
    if (ec) {
      OutError = "cannot read " + DiskPath + ": " + ec.message();
      return false;
    }
    const int Level = static_cast<int>(Request.Level);
    // Level 0 stores the data unchanged, which zip records as method 0.
    const int Method = Level > 0 ? Z_DEFLATED : 0;
    // Decided before the entry is opened, because the local header has to reserve room for 64-bit
    // sizes in advance.
    const bool bZip64 = Size >= Request.Zip64Threshold;
    unsigned long Flags = IsPlainAscii(EntryName) ? 0 : ZipFlagUtf8;
    const zip_fileinfo Info = MakeFileInfo(DiskPath);
    if (Request.Password.empty()) {
      // The raw argument is 0 and no password is passed, so minizip deflates and keeps the CRC but
      // does not encrypt.
      if (zipOpenNewFileInZip4_64(Zip, EntryName.c_str(), &Info, nullptr, 0, nullptr, 0, nullptr, Method, Level, 0,
                                  -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, VersionMadeBy, Flags,
                                  bZip64 ? 1 : 0) != ZIP_OK)
        return Fail(OutError, "cannot add entry " + EntryName);
      const bool bRead = ReadFileChunks(File.get(), Buffer, [&](std::span<uint8> Chunk) {
        return zipWriteInFileInZip(Zip, Chunk.data(), static_cast<unsigned>(Chunk.size())) == ZIP_OK;
      });
      if (!bRead) return Fail(OutError, "cannot read or compress " + DiskPath);
      if (zipCloseFileInZip(Zip) != ZIP_OK) return Fail(OutError, "cannot finish entry " + EntryName);
      return true;
    }
    return WriteEncrypted(EntryName, DiskPath, File.get(), Method, Level, bZip64, Flags | ZipFlagEncrypted, OutError);
  }

 private:
  static bool Fail(FString& OutError, FString Why) {
    OutError = std::move(Why);
    return false;
  }

  // The check byte of the encryption header is the top byte of the CRC, so
  // the file is read once for its CRC and once for its data.
  bool WriteEncrypted(const FString& EntryName, const FString& DiskPath, std::FILE* File, int Method, int Level,
                      bool bZip64, unsigned long Flags, FString& OutError) {
    uLong Crc = crc32(0L, Z_NULL, 0);
    if (!ReadFileChunks(File, Buffer, [&](std::span<uint8> Chunk) {
          Crc = crc32(Crc, Chunk.data(), static_cast<uInt>(Chunk.size()));
          return true;
        }))
      return Fail(OutError, SystemError("cannot read", DiskPath));
    // The CRC pass left the file at its end; without going back the second pass would read
    // nothing.
    std::rewind(File);

    const zip_fileinfo Info = MakeFileInfo(DiskPath);
    // Here raw is 1: minizip writes the bytes as given. Compression and encryption must happen
    // below, and the plain size and CRC must be supplied on closing.
    if (zipOpenNewFileInZip4_64(Zip, EntryName.c_str(), &Info, nullptr, 0, nullptr, 0, nullptr, Method, Level, 1,
                                -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, VersionMadeBy, Flags,
                                bZip64 ? 1 : 0) != ZIP_OK)
      return Fail(OutError, "cannot add entry " + EntryName);

    FZipCryptoKeys Keys(Request.Password);
    // A CRC of 0x1A2B3C4D gives the check byte 0x1A. Making the header also moves the keys on, so
    // it has to come before the data is encrypted with the same keys.
    std::array<uint8, ZipCryptoHeaderSize> Header = MakeEncryptedHeader(Keys, static_cast<uint8>(Crc >> 24));
    if (zipWriteInFileInZip(Zip, Header.data(), static_cast<unsigned>(Header.size())) != ZIP_OK)
      return Fail(OutError, "cannot write entry " + EntryName);

    auto Emit = [&](std::span<uint8> Bytes) {
      // Encrypts in place and so destroys the plain bytes. Callers must take the CRC of a chunk
      // before they emit it.
      Keys.Encrypt(Bytes);
      return zipWriteInFileInZip(Zip, Bytes.data(), static_cast<unsigned>(Bytes.size())) == ZIP_OK;
    };

    // The header already depends on the first CRC, so the second pass computes its own to notice a
    // file that changed in between.
    uLong SecondCrc = crc32(0L, Z_NULL, 0);
    uint64 Uncompressed = 0;
    bool bOk = true;
    if (Method == 0) {
      bOk = ReadFileChunks(File, Buffer, [&](std::span<uint8> Chunk) {
        SecondCrc = crc32(SecondCrc, Chunk.data(), static_cast<uInt>(Chunk.size()));
        Uncompressed += Chunk.size();
        return Emit(Chunk);
      });
    } else {
      z_stream Stream{};
      if (deflateInit2(&Stream, Level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return Fail(OutError, "cannot start compression");
      std::vector<uint8> Out(ReadChunkBytes);
      auto Pump = [&](int FlushMode) {
        int Rc = Z_OK;
        // A completely filled output buffer may mean that deflate holds back more, so it is called
        // again until some room is left over.
        do {
          Stream.next_out = Out.data();
          Stream.avail_out = static_cast<uInt>(Out.size());
          Rc = deflate(&Stream, FlushMode);
          if (Rc == Z_STREAM_ERROR) return false;
          const std::size_t Produced = Out.size() - Stream.avail_out;
          if (Produced > 0 && !Emit(std::span<uint8>(Out.data(), Produced))) return false;
        } while (Stream.avail_out == 0);
        // When finishing, the stream must have reached its end mark; otherwise the entry would be
        // cut short.
        return FlushMode != Z_FINISH || Rc == Z_STREAM_END;
      };
      bOk = ReadFileChunks(File, Buffer, [&](std::span<uint8> Chunk) {
        SecondCrc = crc32(SecondCrc, Chunk.data(), static_cast<uInt>(Chunk.size()));
        Uncompressed += Chunk.size();
        Stream.next_in = Chunk.data();
        Stream.avail_in = static_cast<uInt>(Chunk.size());
        return Pump(Z_NO_FLUSH);
      });
      // Flushes what deflate still holds, also for an empty file, which had no chunks. It is
      // skipped after a failure, but deflateEnd runs either way.
      bOk = bOk && Pump(Z_FINISH);
      deflateEnd(&Stream);
    }
    if (!bOk) return Fail(OutError, "cannot read or compress " + DiskPath);
    if (SecondCrc != Crc) return Fail(OutError, DiskPath + " changed while it was being archived");
    // minizip saw only encrypted bytes, so the uncompressed size and the CRC of the plain data are
    // given here.
    if (zipCloseFileInZipRaw64(Zip, Uncompressed, Crc) != ZIP_OK)
      return Fail(OutError, "cannot finish entry " + EntryName);
    return true;
  }

  zipFile Zip;
  const FZipWriteRequest& Request;
  std::vector<uint8> Buffer = std::vector<uint8>(ReadChunkBytes);
};

}  // namespace

// Adds the files found below Directory to Files, keyed by their path relative to it. For the
// folder "in/data", the file "in/data/x/a.txt" gets the key "x/a.txt".
void AddDirectoryFiles(const FString& Directory, TMap<FString, FString>& Files) {
  FString Prefix = Directory;
  // With the closing slash, "in/data" does not match the start of "in/data2/b.txt", and the keys
  // do not begin with a slash.
  if (Prefix.empty() || (Prefix.back() != '/' && Prefix.back() != '\\')) Prefix += '/';
  std::vector<FString> Found;
  IFileManager::Get().FindFilesRecursive(Found, Directory, "*", true, false);
  for (const FString& Path : Found) {
    // Only the folder at the start of the path goes; the same text deeper down stays.
    FString Key = kelvo::str::StartsWithIgnoreCase(Path, Prefix) ? Path.substr(Prefix.size()) : Path;
    Files.Add(Key, Path);
  }
}

FZipWriteResult WriteZipArchive(const FZipWriteRequest& Request, TMap<FString, FString>& Files) {
  FZipWriteResult Result;
  // Every early return goes through here, so an error always comes with a Written of zero, even if
  // some entries were already added.
  auto Fail = [&](FString Why) {
    Result.Written = 0;
    Result.Error = std::move(Why);
    return Result;
  };
  if (Request.TargetPath.empty()) return Fail("no archive path given");
  const FString Target = FPaths::ConvertRelativePathToFull(Request.TargetPath);
  const bool bExists = FPaths::FileExists(Target);
  if (bExists && Request.CreationFlag == EZipCreationFlag::CancelIfExists)
    return Fail("the archive exists already: " + Target);

  // Files is the caller's own map, so the entries found in the folders remain in it after the
  // call.
  for (const FString& Directory : Request.Directories) AddDirectoryFiles(Directory, Files);

  // The archive never goes into itself, and no name may leave the folder it is extracted into.
  std::vector<std::pair<FString, FString>> Entries;
  for (const auto& [Key, DiskPath] : Files) {
    if (SameFile(DiskPath, Target)) continue;
    if (const FString Why = WhyEntryNameIsUnsafe(Key); !Why.empty() || Key.front() == '/')
      return Fail("refused entry name \"" + Key + "\": " + (Why.empty() ? FString("absolute path") : Why));
    Entries.emplace_back(Key, DiskPath);
  }
  if (Entries.empty()) return Fail("no files to archive");

  if (!FPaths::DirectoryExists(FPaths::GetPath(Target)))
    IFileManager::Get().MakeDirectory(FPaths::GetPath(Target), true);
  // Declared before Zip and so destroyed after it: on an early return the handle goes first, then
  // the file is removed.
  FTemporaryArchive Temporary(MakeTemporaryPath(Target));
  if (Temporary.GetPath().empty()) return Fail(SystemError("cannot create", Target));
  // Append without an existing archive simply creates a new one.
  const bool bAppend = bExists && Request.CreationFlag == EZipCreationFlag::Append;
  if (bAppend) {
    std::error_code ec;
    // Appending works on a copy, which leaves the target untouched until the final rename.
    // Overwriting must be allowed because mkstemp has already created the file.
    fs::copy_file(fs::path(Target), fs::path(Temporary.GetPath()), fs::copy_options::overwrite_existing, ec);
    if (ec) return Fail("cannot copy the archive to append to it: " + ec.message());
  }
  FZipWriteHandle Zip(zipOpen64(Temporary.GetPath().c_str(), bAppend ? APPEND_STATUS_ADDINZIP : APPEND_STATUS_CREATE));
  if (!Zip) return Fail(bAppend ? "not a zip archive: " + Target : "cannot create " + Target);

  FEntryWriter Writer(Zip.Get(), Request);
  const int64 Total = static_cast<int64>(Entries.size());
  int64 Written = 0;
  for (const auto& [Key, DiskPath] : Entries) {
    FString Why;
    if (!Writer.Write(Key, DiskPath, Why)) return Fail(Why);
    ++Written;
    if (Request.OnFileWritten) Request.OnFileWritten(Written, Total, Key, DiskPath);
  }
  // Closing writes the central directory, and its failure means an unusable archive. The next step
  // reopens the file by its path, so it needs this to be finished.
  if (!Zip.Close()) return Fail("cannot finish the archive " + Target);
  FString Why;
  if (!AddZip64EndRecordsWhereNeeded(Temporary.GetPath(), Why)) return Fail(Why);
  if (!Temporary.MoveTo(Target, Why)) return Fail(Why);
  Result.Written = Written;
  return Result;
}

}  // namespace kelvo::zip
