/*
 * Opens first and checks afterwards: the folder is resolved, the file is opened, and the path the
 * kernel reports for that descriptor must lie below the folder. The descriptor that passed is the
 * one returned or read, so renaming something on the path in between cannot swap the file. The
 * TExpected overloads do the work, and the bool forms are wrappers that pass on only the message.
 */
#include "engine/core/ConfinedFile.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace kelvo::file {

namespace {

void SetError(FString* OutError, FString Reason) {
  if (OutError) *OutError = std::move(Reason);
}

// The resolved path of a folder, or empty when it does not exist.
FString RealFolder(const FString& Folder) {
  // An empty folder means the current directory. Given a null buffer, realpath allocates the
  // result with malloc, hence the free deleter.
  const std::unique_ptr<char, decltype(&std::free)> Real(::realpath(Folder.empty() ? "." : Folder.c_str(), nullptr),
                                                         &std::free);
  return Real ? FString(Real.get()) : FString();
}

// The path the kernel holds for an open descriptor (every symlink resolved).
FString DescriptorPath(int Fd) {
  const FString Link = "/proc/self/fd/" + std::to_string(Fd);
  char Buffer[PATH_MAX + 1];
  const ssize_t Length = ::readlink(Link.c_str(), Buffer, PATH_MAX);
  // readlink adds no terminator, so the length is passed on. A failure gives an empty path, which
  // IsBelow rejects.
  return Length > 0 ? FString(Buffer, std::size_t(Length)) : FString();
}

bool IsBelow(const FString& Folder, const FString& Path) {
  // The root folder already ends in its slash, so the general test below would look for a second
  // one and refuse "/a".
  if (Folder == "/") return Path.size() > 1 && Path.front() == '/';
  // The slash after the prefix matters: for folder "/m/car", "/m/cart/x" has "t" at index 6 and is
  // refused. The folder itself is refused too.
  return Path.size() > Folder.size() + 1 && Path.compare(0, Folder.size(), Folder) == 0 && Path[Folder.size()] == '/';
}

}  // namespace

FScopedFd OpenConfined(const FString& RootFolder, const FString& Path, FString* OutError) {
  FRegularFile File;
  if (!OpenConfinedFile(RootFolder, Path, File, OutError)) return FScopedFd();
  return std::move(File.Fd);
}

TExpected<FRegularFile> OpenConfinedFile(const FString& RootFolder, const FString& Path) {
  const FString Root = RealFolder(RootFolder);
  if (Root.empty())
    return Unexpected(EErrorCode::NotFound, str::Printf("the folder \"%s\" does not exist", RootFolder.c_str()));
  // Path is opened as given; it is not joined to RootFolder.
  TExpected<FRegularFile> File = OpenRegularFile(Path);
  if (!File)
    return Unexpected(File.Error().Code,
                      str::Printf("cannot open \"%s\": %s", Path.c_str(), File.Error().Message.c_str()));
  if (!IsBelow(Root, DescriptorPath(File->Fd.Get())))
    return Unexpected(EErrorCode::InvalidArgument,
                      str::Printf("\"%s\" leads outside the model's folder", Path.c_str()));
  return File;
}

bool OpenConfinedFile(const FString& RootFolder, const FString& Path, FRegularFile& Out, FString* OutError) {
  FString Why;
  if (std::move(OpenConfinedFile(RootFolder, Path)).Into(Out, Why)) return true;
  SetError(OutError, std::move(Why));
  return false;
}

bool IsConfinedFile(const FString& RootFolder, const FString& Path) { return OpenConfined(RootFolder, Path).IsValid(); }

bool ReadConfinedFile(const FString& RootFolder, const FString& Path, uint64 MaxBytes, std::vector<uint8>& Out,
                      FString* OutError) {
  FFileBytes Bytes;
  if (!ReadConfinedFile(RootFolder, Path, MaxBytes, Bytes, OutError)) return false;
  // Reached only after a complete read, so a failure leaves Out as it was.
  Out.assign(Bytes.Data.get(), Bytes.Data.get() + Bytes.Size);
  return true;
}

TExpected<FFileBytes> ReadConfinedFile(const FString& RootFolder, const FString& Path, uint64 MaxBytes) {
  TExpected<FRegularFile> File = OpenConfinedFile(RootFolder, Path);
  if (!File) return Unexpected(File.Error());
  // A file of exactly MaxBytes is accepted.
  if (File->Size > MaxBytes) return Unexpected(EErrorCode::TooLarge, "Quota exceeded : file size > MaxFileSize");
  // The limit is passed along again because the file can grow after its size was taken.
  TExpected<FFileBytes> Bytes = ReadWholeFile(*File, MaxBytes);
  if (!Bytes)
    return Unexpected(Bytes.Error().Code,
                      str::Printf("cannot read \"%s\": %s", Path.c_str(), Bytes.Error().Message.c_str()));
  return Bytes;
}

bool ReadConfinedFile(const FString& RootFolder, const FString& Path, uint64 MaxBytes, FFileBytes& Out,
                      FString* OutError) {
  FString Why;
  if (std::move(ReadConfinedFile(RootFolder, Path, MaxBytes)).Into(Out, Why)) return true;
  SetError(OutError, std::move(Why));
  return false;
}

}  // namespace kelvo::file
