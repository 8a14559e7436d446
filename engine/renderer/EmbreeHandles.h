/*
 * Gives Embree devices, scenes and geometries a move-only owner that releases its one reference on
 * destruction, on Reset or when another handle is moved in.
 */
#pragma once
// Owning handles for Embree's reference-counted objects.

#include <embree3/rtcore.h>

#include <utility>

namespace kelvo::renderer {

template <typename THandle, void (*Release)(THandle)>
class TEmbreeHandle {
 public:
  TEmbreeHandle() = default;
  // Takes over the reference the caller holds and does not retain another, so the caller must not
  // release it too.
  explicit TEmbreeHandle(THandle InHandle) noexcept : Handle(InHandle) {}
  TEmbreeHandle(const TEmbreeHandle&) = delete;
  TEmbreeHandle& operator=(const TEmbreeHandle&) = delete;
  TEmbreeHandle(TEmbreeHandle&& Other) noexcept : Handle(std::exchange(Other.Handle, nullptr)) {}
  TEmbreeHandle& operator=(TEmbreeHandle&& Other) noexcept {
    // Without this test a self-move would release the object and lose the handle.
    if (this != &Other) {
      Reset();
      Handle = std::exchange(Other.Handle, nullptr);
    }
    return *this;
  }
  ~TEmbreeHandle() { Reset(); }

  THandle Get() const noexcept { return Handle; }
  explicit operator bool() const noexcept { return Handle != nullptr; }
  void Reset() noexcept {
    // The member is cleared before Release runs, so a second Reset does nothing.
    if (Handle) Release(std::exchange(Handle, nullptr));
  }

 private:
  THandle Handle = nullptr;
};

using FEmbreeDevice = TEmbreeHandle<RTCDevice, &rtcReleaseDevice>;
using FEmbreeScene = TEmbreeHandle<RTCScene, &rtcReleaseScene>;
using FEmbreeGeometry = TEmbreeHandle<RTCGeometry, &rtcReleaseGeometry>;

}  // namespace kelvo::renderer
