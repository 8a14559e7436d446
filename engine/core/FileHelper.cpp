/*
 * Loads whole files into memory, and writes strings or bytes to disk in a chosen encoding. Saves
 * meet in WriteFile, which checks the path, creates the parent folder and then replaces the file
 * or appends to it. A replacement is written and synced under a temporary name and then renamed
 * over the target, so readers find the old content or the new, not a mixture. An append goes
 * straight into the file.
 */
#include "engine/core/FileHelper.h"
#include "engine/core/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/ScopedFd.h"
#include "engine/core/Unicode.h"

namespace {

constexpr uint8 kUtf8Bom[] = {0xEF, 0xBB, 0xBF};
constexpr uint8 kUtf16LeBom[] = {0xFF, 0xFE};

// A NUL would cut the path short at the system call and name another file.
bool IsUsablePath(const FString& path) { return !path.empty() && path.find('\0') == FString::npos; }

// write() may take fewer bytes than offered, so the loop goes on with the rest. An empty span
// succeeds without a call, which lets callers pass an empty byte-order mark.
bool WriteAll(int fd, std::span<const uint8> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      // A signal arrived before anything was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

bool MakeParentFolder(const FString& path) {
  const FString dir = FPaths::GetPath(path);
  if (dir.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // The folder's existence decides, not `ec`, so one that another process made in the meantime
  // counts as success.
  return FPaths::DirectoryExists(dir);
}

// The name stays in the target's folder, because rename() can't move a file to another file
// system. The generator is per thread and needs no lock.
FString TemporaryNameFor(const FString& path) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  return path + kelvo::str::Printf(".tmp%016llx", static_cast<unsigned long long>(random()));
}

// The rename changes the folder, not the file, so the folder needs its own fsync to survive a
// crash. Failure is ignored, as the new file is already in place.
void SyncFolderOf(const FString& path) {
  const FString dir = FPaths::GetPath(path);
  FScopedFd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.IsValid()) ::fsync(fd.Get());
}

// Replaces `path` with bom+body through a temporary file and a rename.
bool ReplaceFile(const FString& path, std::span<const uint8> bom, std::span<const uint8> body,
                 std::optional<uint32> mode) {
  // The replacement is a new file and would get default permissions, so those of the old one are
  // carried over unless the caller gives a mode.
  std::optional<mode_t> keepMode;
  if (!mode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) keepMode = st.st_mode & 07777;
  }

  FString tmp;
  FScopedFd fd;
  for (int attempt = 0; attempt < 8 && !fd.IsValid(); ++attempt) {
    tmp = TemporaryNameFor(path);
    // O_EXCL refuses a name that exists, even as a symbolic link, so nobody else's file is opened.
    // That case gets a new name, up to eight tries; other errors end the save.
    fd = FScopedFd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? *mode : 0666));
    if (!fd.IsValid() && errno != EEXIST) return false;
  }
  if (!fd.IsValid()) return false;

  bool ok = true;
  // open() applies the umask to the mode it is given; fchmod sets the exact bits.
  if (mode)
    ok = ::fchmod(fd.Get(), *mode) == 0;
  else if (keepMode)
    ok = ::fchmod(fd.Get(), *keepMode) == 0;
  // The data must be on disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  ok = ok && WriteAll(fd.Get(), bom) && WriteAll(fd.Get(), body) && ::fsync(fd.Get()) == 0;
  // Close stands first so that it runs even after a failure. Closing can itself report a write
  // error, which must stop the rename.
  ok = fd.Close() && ok;
  ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    // The target hasn't been touched at this point; just the temporary file had to go.
    return false;
  }
  SyncFolderOf(path);
  return true;
}

// Appends; the byte-order mark goes only at the start of an empty file.
bool AppendToFile(const FString& path, std::span<const uint8> bom, std::span<const uint8> body,
                  std::optional<uint32> mode) {
  // Exclusive creation is tried first to learn whether this call made the file: `mode` applies to
  // a new file, while an existing one keeps its permissions.
  FScopedFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, mode ? *mode : 0666));
  const bool bCreated = fd.IsValid();
  if (!bCreated) fd = FScopedFd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  if (!fd.IsValid()) return false;
  struct stat st {};
  // Pipes, devices and the like are refused, as size and sync mean little for them.
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  bool ok = true;
  if (bCreated && mode) ok = ::fchmod(fd.Get(), *mode) == 0;
  if (st.st_size == 0) ok = ok && WriteAll(fd.Get(), bom);
  ok = ok && WriteAll(fd.Get(), body) && ::fsync(fd.Get()) == 0;
  return fd.Close() && ok;
}

bool WriteFile(const FString& path, std::span<const uint8> bom, std::span<const uint8> body, EFileWrite flags,
               std::optional<uint32> mode) {
  if (!IsUsablePath(path) || !MakeParentFolder(path)) return false;
  const bool bAppend = (static_cast<uint32>(flags) & static_cast<uint32>(EFileWrite::Append)) != 0;
  const bool ok = bAppend ? AppendToFile(path, bom, body, mode) : ReplaceFile(path, bom, body, mode);
  if (!ok) KELVO_LOG(LogFileHelper, Warning, "Could not write %s", path.c_str());
  return ok;
}

// A view without a copy, so the text must outlive the write.
std::span<const uint8> AsBytes(std::string_view s) { return {reinterpret_cast<const uint8*>(s.data()), s.size()}; }

}  // namespace

bool FFileHelper::LoadFileToArray(std::vector<uint8>& out, const FString& path, int64 maxBytes) {
  FString why;
  return kelvo::file::LoadRegularFile(out, path, maxBytes, why);
}

// UTF-16 is recognised by its byte-order mark alone; without a mark the bytes are taken as UTF-8.
// The mark itself doesn't reach the result. The size checks come first, so short input isn't read
// past its end.
FString FFileHelper::BufferToString(std::span<const uint8> bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
    return kelvo::unicode::Utf16BytesToUtf8(bytes.subspan(2), /*bBigEndian=*/false);
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
    return kelvo::unicode::Utf16BytesToUtf8(bytes.subspan(2), /*bBigEndian=*/true);
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) bytes = bytes.subspan(3);
  return kelvo::unicode::SanitizeUtf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

bool FFileHelper::LoadFileToString(FString& out, const FString& path) {
  return LoadFileToString(out, path, DefaultMaxFileSize);
}

bool FFileHelper::LoadFileToString(FString& out, const FString& path, int64 maxBytes) {
  FString why;
  return kelvo::file::LoadRegularFileToString(out, path, maxBytes, why);
}

bool FFileHelper::SaveStringToFile(const FString& text, const FString& path, EEncodingOptions encoding,
                                   EFileWrite flags, std::optional<uint32> mode) {
  using kelvo::unicode::IsAscii;
  // ASCII text is the same in UTF-8 and is stored as it is; one other character switches the whole
  // text to UTF-16. "abc" takes 3 bytes, "é" takes 4: FF FE E9 00.
  if (encoding == EEncodingOptions::AutoDetect)
    encoding = IsAscii(text) ? EEncodingOptions::ForceUTF8WithoutBOM : EEncodingOptions::ForceUnicode;

  switch (encoding) {
    case EEncodingOptions::ForceAnsi: {
      const std::string ansi = kelvo::unicode::Utf8ToAnsi(text);
      return WriteFile(path, {}, AsBytes(ansi), flags, mode);
    }
    case EEncodingOptions::ForceUnicode: {
      const std::u16string units = kelvo::unicode::Utf8ToUtf16(text);
      std::vector<uint8> body;
      body.reserve(units.size() * 2);
      for (char16_t u : units) {
        // The low byte goes first to match kUtf16LeBom, whatever the byte order of the machine.
        body.push_back(static_cast<uint8>(u & 0xFF));
        body.push_back(static_cast<uint8>(u >> 8));
      }
      return WriteFile(path, kUtf16LeBom, body, flags, mode);
    }
    case EEncodingOptions::ForceUTF8:
      return WriteFile(path, kUtf8Bom, AsBytes(text), flags, mode);
    // AutoDetect was replaced above and is listed to complete the switch.
    case EEncodingOptions::AutoDetect:
    case EEncodingOptions::ForceUTF8WithoutBOM:
      break;
  }
  return WriteFile(path, {}, AsBytes(text), flags, mode);
}

// Writes the bytes unchanged, with no byte-order mark.
bool FFileHelper::SaveArrayToFile(std::span<const uint8> bytes, const FString& path, EFileWrite flags,
                                  std::optional<uint32> mode) {
  return WriteFile(path, {}, bytes, flags, mode);
}
