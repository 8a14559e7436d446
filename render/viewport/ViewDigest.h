#pragma once
// A 64-bit digest of the values a view is drawn from, to tell cheaply
// whether a picture must start over. Each Add feeds the value's bytes in
// (FNV-1a); padding is never fed in.

#include <cstring>

#include "engine/core/Color.h"
#include "engine/core/Types.h"
#include "engine/renderer/RenderScene.h"

namespace kelvo::render {

class FViewDigest {
 public:
  template <class T>
  void Add(const T& Value) {
    unsigned char Bytes[sizeof(T)];
    std::memcpy(Bytes, &Value, sizeof(T));
    for (const unsigned char Byte : Bytes) Hash = (Hash ^ Byte) * 1099511628211ull;
  }
  void Add(const FLinearColor& C) { Add(C.R), Add(C.G), Add(C.B), Add(C.A); }
  void Add(const kelvo::renderer::FVec3f& V) { Add(V.X), Add(V.Y), Add(V.Z); }
  void Add(const kelvo::renderer::FTextureBinding& T);
  void Add(const kelvo::renderer::FRenderCamera& C);
  void Add(const kelvo::renderer::FRenderMaterial& M);
  void Add(const kelvo::renderer::FRenderEnvironment& E);
  void Add(const kelvo::renderer::FRenderBackdrop& B);
  uint64 Get() const noexcept { return Hash; }

 private:
  uint64 Hash = 14695981039346656037ull;
};

}  // namespace kelvo::render
