#pragma once
// Owners of the minizip and C file handles used by the archive writer.

#include <minizip/zip.h>

#include <cstdio>
#include <memory>

namespace kelvo::zip {

struct FZipFileCloser {
  void operator()(void* Handle) const noexcept { zipClose(Handle, nullptr); }
};
// An archive opened for writing; Close reports the result of writing its
// central directory, the destructor abandons nothing but the handle.
class FZipWriteHandle {
 public:
  explicit FZipWriteHandle(zipFile Handle) : Zip(Handle) {}
  zipFile Get() const noexcept { return Zip.get(); }
  explicit operator bool() const noexcept { return static_cast<bool>(Zip); }
  bool Close() noexcept { return zipClose(Zip.release(), nullptr) == ZIP_OK; }

 private:
  std::unique_ptr<void, FZipFileCloser> Zip;
};

struct FStdFileCloser {
  void operator()(std::FILE* File) const noexcept { std::fclose(File); }
};
using FStdFile = std::unique_ptr<std::FILE, FStdFileCloser>;

}  // namespace kelvo::zip
