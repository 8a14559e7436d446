/*
 * Hands out the file dialog backend: the override pointer is checked on each call, and without one
 * a backend built once per process is returned. Scoped overrides save and restore that pointer, so
 * nested ones must end in reverse order. The pointer has no lock.
 */
#include "engine/platform/PlatformFileDialogs.h"

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/platform/HeadlessFileDialogs.h"
#include "engine/platform/PlatformProcess.h"
#include "engine/platform/ZenityFileDialogs.h"

namespace {

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    // A variable that is set but empty counts as no display.
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<IFileDialogBackend> FPlatformFileDialogs::MakeDefaultBackend() {
  if (HasDisplay()) {
    FString zenity = FPlatformProcess::FindProgramOnPath("zenity");
    if (!zenity.empty()) return std::make_unique<FZenityFileDialogs>(std::move(zenity));
  }
  return std::make_unique<FHeadlessFileDialogs>();
}

// Returned by reference so that the scoped override can assign to it.
IFileDialogBackend*& FPlatformFileDialogs::Override() {
  static IFileDialogBackend* current = nullptr;
  return current;
}

IFileDialogBackend& FPlatformFileDialogs::Get() {
  if (IFileDialogBackend* overridden = Override()) return *overridden;
  // Built on the first call that finds no override; later changes to the environment have no
  // effect.
  static const std::unique_ptr<IFileDialogBackend> chosen = [] {
    std::unique_ptr<IFileDialogBackend> backend = MakeDefaultBackend();
    if (dynamic_cast<FHeadlessFileDialogs*>(backend.get()))
      KELVO_LOG(LogPlatform, Log, "No display or no zenity: file dialogs answer as cancelled");
    return backend;
  }();
  return *chosen;
}

FScopedFileDialogBackend::FScopedFileDialogBackend(IFileDialogBackend& backend)
    : Previous(FPlatformFileDialogs::Override()) {
  FPlatformFileDialogs::Override() = &backend;
}

FScopedFileDialogBackend::~FScopedFileDialogBackend() { FPlatformFileDialogs::Override() = Previous; }
