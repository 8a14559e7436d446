#pragma once
// Small glTF documents the importer tests write for themselves: one triangle
// buffer (three float positions and three uint16 indices) and JSON around it.

#include <string_view>
#include <vector>

#include "engine/core/String.h"
#include "engine/gltf/tests/TestModel.h"

namespace kelvo::test::gltf {

using kelvo::gltf::test::Base64;
using kelvo::gltf::test::FTempDir;
using kelvo::gltf::test::MakeGlb;
using kelvo::gltf::test::TriangleBytes;
using kelvo::gltf::test::WriteBytes;
using kelvo::gltf::test::WriteText;

// Accessor 0: the positions, 1: the indices; views 0 and 1 in buffer 0.
inline constexpr std::string_view TriangleAccessors = R"(
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
    {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}
  ],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 6}])";

inline FString TriangleBufferDataUri() { return "data:application/octet-stream;base64," + Base64(TriangleBytes()); }

// A document from its top-level members (without braces) and the triangle buffer.
inline FString Document(std::string_view Members, std::string_view Buffer = {}) {
  const FString Buffers = Buffer.empty()
                              ? str::Printf(R"({"uri": "%s", "byteLength": 44})", TriangleBufferDataUri().c_str())
                              : FString(Buffer);
  return str::Printf(R"({"asset": {"version": "2.0"}, %.*s, %.*s, "buffers": [%s]})", int(Members.size()),
                     Members.data(), int(TriangleAccessors.size()), TriangleAccessors.data(), Buffers.c_str());
}

// A 2 x 2 RGBA PNG (zlib stream of one stored block, so no compressor is needed).
inline std::vector<uint8> TinyPng() {
  auto Crc = [](const std::vector<uint8>& Bytes, std::size_t From) {
    uint32 C = 0xFFFFFFFFu;
    for (std::size_t I = From; I < Bytes.size(); ++I) {
      C ^= Bytes[I];
      for (int K = 0; K < 8; ++K) C = (C >> 1) ^ (0xEDB88320u & (0u - (C & 1u)));
    }
    return ~C;
  };
  auto Big32 = [](std::vector<uint8>& Out, uint32 V) {
    for (int Shift = 24; Shift >= 0; Shift -= 8) Out.push_back(uint8(V >> Shift));
  };
  std::vector<uint8> Png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto Chunk = [&](const char* Type, const std::vector<uint8>& Data) {
    Big32(Png, uint32(Data.size()));
    const std::size_t Start = Png.size();
    Png.insert(Png.end(), Type, Type + 4);
    Png.insert(Png.end(), Data.begin(), Data.end());
    Big32(Png, Crc(Png, Start));
  };
  std::vector<uint8> Header;
  Big32(Header, 2);
  Big32(Header, 2);
  Header.insert(Header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  // Each row: filter byte 0, then two RGBA pixels.
  const std::vector<uint8> Raw = {0, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255};
  std::vector<uint8> Zlib = {0x78, 0x01, 0x01, uint8(Raw.size()), 0, uint8(~Raw.size()), 0xFF};
  Zlib.insert(Zlib.end(), Raw.begin(), Raw.end());
  uint32 A = 1, B = 0;
  for (uint8 V : Raw) {
    A = (A + V) % 65521;
    B = (B + A) % 65521;
  }
  Big32(Zlib, B << 16 | A);
  Chunk("IHDR", Header);
  Chunk("IDAT", Zlib);
  Chunk("IEND", {});
  return Png;
}

}  // namespace kelvo::test::gltf
