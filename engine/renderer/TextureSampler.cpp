/*
 * Turns a texture's mip data into filtered linear colours. The FTextureSampler constructor adopts
 * the usable mips and builds the rest down to 1x1; a lookup then runs from Sample through
 * SampleLevel and Bilinear to Fetch, which decodes the texels. Adopted levels are raw pointers
 * into the texture's mip data, so those buffers must stay in place while a sampler is in use.
 * FTextureSamplerCache rebuilds a sampler when its texture changes, and FTextureSet holds the
 * samplers for one list of materials.
 */
#include "engine/renderer/TextureSampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace kelvo::renderer {

float SRGBToLinear(float C) { return C <= 0.04045f ? C / 12.92f : std::pow((C + 0.055f) / 1.055f, 2.4f); }

// Input outside 0 to 1 is clamped first, so the result always fits an 8-bit code after scaling.
float LinearToSRGB(float C) {
  C = std::clamp(C, 0.0f, 1.0f);
  return C <= 0.0031308f ? C * 12.92f : 1.055f * std::pow(C, 1.0f / 2.4f) - 0.055f;
}

namespace {

// Holds the decoded value of each 8-bit code, which spares a pow per channel on each fetch. The
// static local is built once even when several threads make the first call.
const std::array<float, 256>& SRGBTable() {
  static const std::array<float, 256> Table = [] {
    std::array<float, 256> T{};
    for (int I = 0; I < 256; ++I) T[I] = SRGBToLinear(float(I) / 255.0f);
    return T;
  }();
  return Table;
}

// Expands a half with 5 exponent and 10 mantissa bits. For 0x3c00 the exponent is 15 and the
// mantissa 0, giving 1024 * 2^-10 = 1.
float HalfToFloat(uint16_t H) {
  const uint32_t Sign = uint32_t(H >> 15) << 31;
  const int32 Exp = (H >> 10) & 0x1f;
  const uint32_t Mant = H & 0x3ff;
  float F;
  if (Exp == 0) {
    // Exponent 0 has no implied leading bit, so the mantissa simply counts steps of 2^-24.
    F = std::ldexp(float(Mant), -24);
  } else if (Exp == 31) {
    F = Mant ? 0.0f : 65504.0f;  // NaN reads as black, infinity as the largest half
  } else {
    F = std::ldexp(float(Mant | 0x400), Exp - 25);
  }
  return Sign ? -F : F;
}

// Rounds to a nearby half. NaN becomes 0, and magnitudes from 65504 up saturate, so infinity is
// never written. For 1.0, frexp gives M = 0.5 and E = 1, hence mantissa 0, exponent 15 and the
// result 0x3c00.
uint16_t FloatToHalf(float F) {
  if (!(F == F)) return 0;
  const uint16_t Sign = F < 0 ? 0x8000 : 0;
  F = std::fabs(F);
  if (F >= 65504.0f) return Sign | 0x7bff;
  // Below the smallest normal half the value is stored as a count of 2^-24 steps. A count that
  // rounds up to 1024 is already the bit pattern of the smallest normal.
  if (F < 6.1035e-5f) return Sign | uint16_t(std::lround(F / 5.9604645e-8f));
  int E;
  const float M = std::frexp(F, &E);  // F = M * 2^E, M in [0.5, 1)
  uint32_t Mant = uint32_t(std::lround((M * 2.0f - 1.0f) * 1024.0f));
  int32 Exp = E - 1 + 15;
  // A value just under a power of two can round to a full mantissa, which has to carry into the
  // exponent.
  if (Mant == 1024) {
    Mant = 0;
    ++Exp;
  }
  return Sign | uint16_t(Exp << 10) | uint16_t(Mant);
}

// Maps a texel index into 0 to N - 1. The remainder of a negative number is negative in C++, hence
// the added period: with N = 4, wrapping takes -1 to 3. Mirroring has a period of 2N, so -1 gives
// 0 and 4 gives 3.
int32 Address(int32 I, int32 N, TextureAddress Mode) {
  switch (Mode) {
    case TextureAddress::TA_Clamp:
      return std::clamp(I, 0, N - 1);
    case TextureAddress::TA_Mirror: {
      const int32 P = 2 * N;
      int32 M = ((I % P) + P) % P;
      return M < N ? M : P - 1 - M;
    }
    case TextureAddress::TA_Wrap:
    default:
      return ((I % N) + N) % N;
  }
}

}  // namespace

FTextureSampler::FTextureSampler(const UTexture2D& Texture) {
  const FTexturePlatformData& PD = Texture.PlatformData;
  const int32 Bpp = GetPixelFormatBlockBytes(PD.PixelFormat);
  if (Bpp == 0 || PD.Mips.empty()) return;
  bHalfFloat = PD.PixelFormat == EPixelFormat::PF_FloatRGBA;
  // Half-float texels are taken as linear whatever the texture's flag says. Both format flags must
  // be set before the mip loop below, which calls Fetch.
  bSRGB = Texture.SRGB && !bHalfFloat;
  AddressX = Texture.AddressX;
  AddressY = Texture.AddressY;
  LODBias = float(Texture.LODBias);

  // Take the texture's own levels while each halves the one before and holds its bytes.
  for (const FTexture2DMipMap& Mip : PD.Mips) {
    if (Mip.SizeX <= 0 || Mip.SizeY <= 0) break;
    // A level with too few bytes ends the adoption, so Fetch does not read past its buffer. If
    // that is mip 0, Levels stays empty and the sampler is invalid.
    if (Mip.BulkData.size() < size_t(Mip.SizeX) * size_t(Mip.SizeY) * size_t(Bpp)) break;
    if (!Levels.empty()) {
      const FLevel& Prev = Levels.back();
      if (Mip.SizeX != std::max(1, Prev.Width / 2) || Mip.SizeY != std::max(1, Prev.Height / 2)) break;
    }
    Levels.push_back({Mip.SizeX, Mip.SizeY, Mip.BulkData.data()});
  }
  if (Levels.empty()) return;

  // Complete the chain with 2x2 box averages, in linear light.
  while (Levels.back().Width > 1 || Levels.back().Height > 1) {
    const FLevel Src = Levels.back();
    FLevel Dst{std::max(1, Src.Width / 2), std::max(1, Src.Height / 2), nullptr};
    // When OwnedLevels grows, the inner vectors are moved and keep their heap buffers, so the Data
    // pointers of earlier levels stay valid.
    std::vector<uint8>& Bytes = OwnedLevels.emplace_back(size_t(Dst.Width) * Dst.Height * Bpp);
    for (int32 Y = 0; Y < Dst.Height; ++Y)
      for (int32 X = 0; X < Dst.Width; ++X) {
        float Sum[4] = {0, 0, 0, 0};
        int32 Count = 0;
        for (int32 DY = 0; DY < 2; ++DY)
          for (int32 DX = 0; DX < 2; ++DX) {
            // The clamp serves sources one texel wide or high: at width 1 both columns read column
            // 0, and the average still divides by 4.
            const int32 SX = std::min(2 * X + DX, Src.Width - 1), SY = std::min(2 * Y + DY, Src.Height - 1);
            const FLinearColor C = Fetch(Src, SX, SY);
            Sum[0] += C.R;
            Sum[1] += C.G;
            Sum[2] += C.B;
            Sum[3] += C.A;
            ++Count;
          }
        for (float& S : Sum) S /= float(Count);
        uint8* Out = Bytes.data() + (size_t(Y) * Dst.Width + X) * Bpp;
        if (bHalfFloat) {
          const uint16_t H[4] = {FloatToHalf(Sum[0]), FloatToHalf(Sum[1]), FloatToHalf(Sum[2]), FloatToHalf(Sum[3])};
          std::memcpy(Out, H, sizeof(H));
        } else {
          // Encodes the linear average again because Fetch will decode it. Half black and half
          // white average to 0.5, stored as 188 for sRGB and 128 otherwise.
          auto Enc = [this](float V) {
            return uint8(std::lround(std::clamp(bSRGB ? LinearToSRGB(V) : V, 0.0f, 1.0f) * 255.0f));
          };
          Out[0] = Enc(Sum[2]);
          Out[1] = Enc(Sum[1]);
          Out[2] = Enc(Sum[0]);
          // Alpha skips the sRGB curve, matching Fetch, which scales it linearly.
          Out[3] = uint8(std::lround(std::clamp(Sum[3], 0.0f, 1.0f) * 255.0f));
        }
      }
    Dst.Data = Bytes.data();
    Levels.push_back(Dst);
  }
}

FLinearColor FTextureSampler::Fetch(const FLevel& L, int32 X, int32 Y) const {
  if (bHalfFloat) {
    uint16_t H[4];
    // Copying the four halves out avoids any alignment demand on the byte buffer.
    std::memcpy(H, L.Data + (size_t(Y) * L.Width + X) * 8, sizeof(H));
    return {HalfToFloat(H[0]), HalfToFloat(H[1]), HalfToFloat(H[2]), HalfToFloat(H[3])};
  }
  const uint8* P = L.Data + (size_t(Y) * L.Width + X) * 4;
  constexpr float Inv = 1.0f / 255.0f;
  if (bSRGB) {
    const std::array<float, 256>& T = SRGBTable();
    return {T[P[2]], T[P[1]], T[P[0]], P[3] * Inv};
  }
  return {P[2] * Inv, P[1] * Inv, P[0] * Inv, P[3] * Inv};
}

FLinearColor FTextureSampler::Bilinear(const FLevel& L, FVec2f UV) const {
  // Texel centres sit at half coordinates: at width 4, U = 0.5 gives X = 1.5, an even blend of
  // texels 1 and 2.
  float X = UV.X * float(L.Width) - 0.5f;
  float Y = UV.Y * float(L.Height) - 0.5f;
  // Keep far-away coordinates (tiling UVs, stray values) in a range ints can hold.
  if (!(std::fabs(X) < 1e7f)) X = 0.0f;
  // The negated comparison also catches NaN, which must not reach the integer conversion.
  if (!(std::fabs(Y) < 1e7f)) Y = 0.0f;
  const float FX = std::floor(X), FY = std::floor(Y);
  const float TX = X - FX, TY = Y - FY;
  // Each neighbour is addressed on its own, so under wrapping the last column blends with the
  // first.
  const int32 X0 = Address(int32(FX), L.Width, AddressX), X1 = Address(int32(FX) + 1, L.Width, AddressX);
  const int32 Y0 = Address(int32(FY), L.Height, AddressY), Y1 = Address(int32(FY) + 1, L.Height, AddressY);
  const FLinearColor A = Fetch(L, X0, Y0), B = Fetch(L, X1, Y0), C = Fetch(L, X0, Y1), D = Fetch(L, X1, Y1);
  auto Mix = [&](float a, float b, float c, float d) {
    return (a + (b - a) * TX) * (1 - TY) + (c + (d - c) * TX) * TY;
  };
  return {Mix(A.R, B.R, C.R, D.R), Mix(A.G, B.G, C.G, D.G), Mix(A.B, B.B, C.B, D.B), Mix(A.A, B.A, C.A, D.A)};
}

FLinearColor FTextureSampler::SampleLevel(FVec2f UV, float Level) const {
  if (Levels.empty()) return {1, 1, 1, 1};
  // A level of 2.25 blends three quarters of level 2 with one quarter of level 3. A whole level,
  // or the last one, needs a single bilinear lookup.
  Level = std::clamp(Level, 0.0f, float(Levels.size() - 1));
  const int32 L0 = int32(Level);
  const float T = Level - float(L0);
  const FLinearColor A = Bilinear(Levels[L0], UV);
  if (T <= 0.0f || L0 + 1 >= int32(Levels.size())) return A;
  const FLinearColor B = Bilinear(Levels[L0 + 1], UV);
  return {A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T, A.A + (B.A - A.A) * T};
}

FLinearColor FTextureSampler::Sample(FVec2f UV, FVec2f dUVdx, FVec2f dUVdy) const {
  if (Levels.empty()) return {1, 1, 1, 1};
  const float W = float(Levels[0].Width), H = float(Levels[0].Height);
  // Squared length, in texels, of a one-pixel step. A step of 1/256 in U on a texture 1024 wide
  // covers 4 texels, so Rho2 is 16 and half its log2 selects level 2.
  const float DX2 = dUVdx.X * dUVdx.X * W * W + dUVdx.Y * dUVdx.Y * H * H;
  const float DY2 = dUVdy.X * dUVdy.X * W * W + dUVdy.Y * dUVdy.Y * H * H;
  const float Rho2 = std::max(DX2, DY2);
  // Zero or non-finite gradients use the bias alone, which keeps log2 away from 0 and SampleLevel
  // away from NaN.
  const float Level = (Rho2 > 1e-12f && std::isfinite(Rho2)) ? 0.5f * std::log2(Rho2) + LODBias : LODBias;
  return SampleLevel(UV, Level);
}

FLinearColor SampleBinding(const FTextureSampler* Sampler, const FTextureTransform& T, FVec2f UV, FVec2f dUVdx,
                           FVec2f dUVdy) {
  if (!Sampler) return {1, 1, 1, 1};
  const float C = std::cos(T.Rotation), S = std::sin(T.Rotation);
  auto Linear = [&](FVec2f V) {
    // The glTF texture-transform convention: a positive rotation turns UVs clockwise in the image.
    const float X = V.X * T.Scale.X, Y = V.Y * T.Scale.Y;
    return FVec2f{C * X + S * Y, -S * X + C * Y};
  };
  // The offset is added to the position only, since a constant shift does not change derivatives.
  const FVec2f P = Linear(UV);
  return Sampler->Sample({P.X + T.Offset.X, P.Y + T.Offset.Y}, Linear(dUVdx), Linear(dUVdy));
}

std::shared_ptr<const FTextureSampler> FTextureSamplerCache::Get(const UTexture2D& Texture) const {
  const FTexturePlatformData& PD = Texture.PlatformData;
  const uint8* Mip0 = PD.Mips.empty() ? nullptr : PD.Mips[0].BulkData.data();
  const size_t Mip0Bytes = PD.Mips.empty() ? 0 : PD.Mips[0].BulkData.size();
  std::lock_guard Lock(Mutex);
  FEntry& E = Entries[&Texture];
  // A new entry has a null Sampler and is filled here. The address alone cannot identify a
  // texture, as a later one may reuse it, and a changed buffer matters because the sampler points
  // into it.
  if (!E.Sampler || !E.Texture.HasSameObject(&Texture) || E.Version != Texture.GetResourceVersion() || E.Mip0 != Mip0 ||
      E.Mip0Bytes != Mip0Bytes || E.NumMips != PD.Mips.size()) {
    E.Texture = &Texture;
    E.Version = Texture.GetResourceVersion();
    E.Mip0 = Mip0;
    E.Mip0Bytes = Mip0Bytes;
    E.NumMips = PD.Mips.size();
    E.Sampler = std::make_shared<const FTextureSampler>(Texture);
  }
  // The shared pointer keeps a sampler object alive for its holder even after the entry is rebuilt
  // or pruned.
  return E.Sampler;
}

void FTextureSamplerCache::Prune() const {
  std::lock_guard Lock(Mutex);
  std::erase_if(Entries, [](const auto& KV) { return !KV.second.Texture.HasSameObject(KV.first); });
}

FTextureSet::FTextureSet(const std::vector<FRenderMaterial>& Materials, const FTextureSamplerCache* Cache) {
  if (Cache) Cache->Prune();
  auto Add = [&](const FTextureBinding& B) {
    if (!B || Samplers.contains(B.Texture)) return;
    // The contains test above means a texture named by several bindings is looked up or built once
    // per set.
    Samplers.emplace(B.Texture, Cache ? Cache->Get(*B.Texture) : std::make_shared<const FTextureSampler>(*B.Texture));
  };
  for (const FRenderMaterial& M : Materials) {
    Add(M.BaseColorMap);
    Add(M.MetallicRoughnessMap);
    Add(M.SpecularMap);
    Add(M.NormalMap);
    Add(M.OcclusionMap);
    Add(M.EmissiveMap);
  }
}

// Also null when the sampler has no levels, which SampleBinding then reads as white. The set holds
// the owning reference, so the pointer should not be kept beyond the set's life.
const FTextureSampler* FTextureSet::Find(const FTextureBinding& Binding) const {
  if (!Binding) return nullptr;
  const auto It = Samplers.find(Binding.Texture);
  return It == Samplers.end() || !It->second->IsValid() ? nullptr : It->second.get();
}

}  // namespace kelvo::renderer
