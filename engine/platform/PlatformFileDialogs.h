#pragma once
// The file dialog backend in use. It is chosen once, on first use: zenity when
// a display is available (DISPLAY or WAYLAND_DISPLAY) and zenity is on PATH,
// otherwise one that answers every dialog with "cancelled". Tests put their
// own in place with FScopedFileDialogBackend.

#include <memory>

#include "engine/platform/FileDialogBackend.h"

class FPlatformFileDialogs {
 public:
  static IFileDialogBackend& Get();

  // The backend this environment would get, made fresh.
  static std::unique_ptr<IFileDialogBackend> MakeDefaultBackend();

 private:
  friend class FScopedFileDialogBackend;
  static IFileDialogBackend*& Override();
};

// Makes `backend` the one in use while this object lives; the one before
// comes back afterwards. The caller keeps `backend` alive meanwhile.
class FScopedFileDialogBackend {
 public:
  explicit FScopedFileDialogBackend(IFileDialogBackend& backend);
  ~FScopedFileDialogBackend();
  FScopedFileDialogBackend(const FScopedFileDialogBackend&) = delete;
  FScopedFileDialogBackend& operator=(const FScopedFileDialogBackend&) = delete;

 private:
  IFileDialogBackend* Previous;
};
