#pragma once
// Owns a POSIX file descriptor and closes it once.

#include <unistd.h>

#include <utility>

class FScopedFd {
 public:
  FScopedFd() = default;
  explicit FScopedFd(int fd) noexcept : Fd(fd) {}
  ~FScopedFd() { Reset(); }
  FScopedFd(FScopedFd&& other) noexcept : Fd(std::exchange(other.Fd, -1)) {}
  FScopedFd& operator=(FScopedFd&& other) noexcept {
    if (this != &other) {
      Reset();
      Fd = std::exchange(other.Fd, -1);
    }
    return *this;
  }
  FScopedFd(const FScopedFd&) = delete;
  FScopedFd& operator=(const FScopedFd&) = delete;

  int Get() const noexcept { return Fd; }
  bool IsValid() const noexcept { return Fd >= 0; }
  // Closes now and reports whether the close succeeded (buffered write errors show here).
  bool Close() noexcept {
    if (Fd < 0) return true;
    const int rc = ::close(std::exchange(Fd, -1));
    return rc == 0;
  }
  void Reset() noexcept { Close(); }

 private:
  int Fd = -1;
};
