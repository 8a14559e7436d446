#include "engine/platform/UserTempDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "engine/core/ScopedFd.h"

namespace {

FString WithoutTrailingSlashes(FString path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

FString FUserTempDirectory::DefaultParent() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp && tmp[0] == '/') return WithoutTrailingSlashes(tmp);
  return "/tmp";
}

bool FUserTempDirectory::IsPrivateFolder(const FString& path) {
  if (path.empty() || path.find('\0') != FString::npos) return false;
  const FString clean = WithoutTrailingSlashes(path);
  struct stat link {};
  if (::lstat(clean.c_str(), &link) != 0 || !S_ISDIR(link.st_mode)) return false;
  // Opened without following a link, then checked to be the entry lstat saw.
  FScopedFd fd(::open(clean.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.IsValid()) return false;
  struct stat opened {};
  if (::fstat(fd.Get(), &opened) != 0) return false;
  if (opened.st_dev != link.st_dev || opened.st_ino != link.st_ino) return false;
  return S_ISDIR(opened.st_mode) && opened.st_uid == ::geteuid() && (opened.st_mode & 0777) == 0700;
}

FString FUserTempDirectory::Resolve(const FString& parent) {
  if (parent.empty() || parent.find('\0') != FString::npos) return {};
  const FString base = WithoutTrailingSlashes(parent) + "/kelvo-" + kelvo::str::FromInt(::geteuid());

  if (::mkdir(base.c_str(), 0700) == 0) {
    // Ours now; the umask may have taken bits the owner needs. chmod changes
    // only what we own, and the check below refuses anything swapped in meanwhile.
    ::chmod(base.c_str(), 0700);
    if (IsPrivateFolder(base)) return base + "/";
  } else if (errno == EEXIST && IsPrivateFolder(base)) {
    return base + "/";
  }

  // The name is taken by something we must not use: a fresh folder of our own.
  FString pattern = base + "-XXXXXX";
  if (::mkdtemp(pattern.data())) {
    ::chmod(pattern.c_str(), 0700);
    if (IsPrivateFolder(pattern)) return pattern + "/";
  }
  return {};
}
