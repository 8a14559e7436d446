/*
 * Helpers build a small triangle model in memory and write it to a temporary folder. The Append
 * functions lay down little-endian bytes, TriangleBytes and MakeGlb use them to build the buffer
 * and the GLB container, and TriangleJson describes that buffer, with the buffer object left to
 * the caller. The byte layout and the JSON's views and accessors depend on each other and have to
 * change together.
 */
#pragma once
// Models the tests write themselves: one triangle, its indices, a material.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>
#include <vector>

#include "engine/core/String.h"
#include "engine/core/Types.h"

namespace kelvo::gltf::test {

// A folder under the system temp folder, removed with everything in it.
class FTempDir {
 public:
  // The random name keeps tests running at the same time, even in separate processes, out of each
  // other's folders.
  FTempDir() {
    std::random_device rd;
    Path = std::filesystem::temp_directory_path() / str::Printf("kelvo-gltf-%08x%08x", rd(), rd());
    std::filesystem::create_directories(Path);
  }
  ~FTempDir() {
    // With an error code remove_all reports a failure there instead of throwing, which matters in
    // a destructor.
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  // A copy would name the same folder, and the first destructor to run would delete it under the
  // other.
  FTempDir(const FTempDir&) = delete;
  FTempDir& operator=(const FTempDir&) = delete;

  // Only builds the path; the file need not exist. The name may contain subfolders, which
  // WriteBytes creates.
  FString File(std::string_view name) const { return (Path / name).string(); }
  FString Folder() const { return Path.string(); }

 private:
  std::filesystem::path Path;
};

inline void WriteBytes(const FString& path, const std::vector<uint8>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Binary mode keeps the platform from translating newline bytes, which would change both content
  // and length.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void WriteText(const FString& path, std::string_view text) {
  WriteBytes(path, std::vector<uint8>(text.begin(), text.end()));
}

// Copies the float's own bytes, which on a little-endian machine is the order glTF uses.
inline void AppendFloat(std::vector<uint8>& out, float v) {
  uint8 b[4];
  std::memcpy(b, &v, 4);
  out.insert(out.end(), b, b + 4);
}

// Low byte first on any machine: 265 is written as 9, 1.
inline void AppendU16(std::vector<uint8>& out, uint16 v) {
  out.push_back(uint8(v));
  out.push_back(uint8(v >> 8));
}

inline void AppendU32(std::vector<uint8>& out, uint32 v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8(v >> (8 * i)));
}

// Bytes 0..35: three float positions; 36..41: uint16 indices 0, 1, 2; then 2 bytes padding.
inline constexpr float TrianglePositions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
// Gives 9 * 4 + 3 * 2 + 2 = 44 bytes. The accessors use the first 42; the padding brings the
// length to a multiple of 4.
inline std::vector<uint8> TriangleBytes() {
  std::vector<uint8> out;
  for (float v : TrianglePositions) AppendFloat(out, v);
  for (uint16 i : {uint16(0), uint16(1), uint16(2)}) AppendU16(out, i);
  AppendU16(out, 0);
  return out;
}

inline FString Base64(const std::vector<uint8>& bytes) {
  static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  FString out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Packs up to three bytes into 24 bits, with missing ones counted as zero. Each 6-bit group
    // then picks a character: "Man" gives "TWFu".
    const uint32 n = uint32(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32(bytes[i + 1]) << 8 : 0) |
                     (i + 2 < bytes.size() ? uint32(bytes[i + 2]) : 0);
    out.push_back(Alphabet[n >> 18 & 63]);
    out.push_back(Alphabet[n >> 12 & 63]);
    // A missing input byte turns its character into '='. The 44 triangle bytes leave a last group
    // of two, so their text ends in one '='.
    out.push_back(i + 1 < bytes.size() ? Alphabet[n >> 6 & 63] : '=');
    out.push_back(i + 2 < bytes.size() ? Alphabet[n & 63] : '=');
  }
  return out;
}

// The triangle document; `bufferJson` is the text of the one buffer object.
inline FString TriangleJson(std::string_view bufferJson) {
  // The precision form of %s takes the length explicitly, since a string_view need not end in a
  // zero byte. The text is a format string, so a literal percent sign added to it would have to be
  // doubled.
  return str::Printf(R"({
  "asset": {"version": "2.0", "generator": "test"},
  "scene": 0,
  "scenes": [{"name": "Main", "nodes": [0]}],
  "nodes": [{"name": "Tri", "mesh": 0, "translation": [1, 2, 3]}],
  "meshes": [{"name": "TriMesh", "primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0}]}],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
    {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}
  ],
  "bufferViews": [
    {"buffer": 0, "byteOffset": 0, "byteLength": 36, "target": 34962},
    {"buffer": 0, "byteOffset": 36, "byteLength": 6, "target": 34963}
  ],
  "buffers": [%.*s],
  "materials": [{"name": "Red", "pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 1], "metallicFactor": 0.25},
                 "alphaMode": "MASK", "alphaCutoff": 0.3, "doubleSided": true}]
})",
                     int(bufferJson.size()), bufferJson.data());
}

// GLB container: header, JSON chunk (space padded), optional BIN chunk (zero padded).
inline std::vector<uint8> MakeGlb(std::string_view json, const std::vector<uint8>* bin) {
  FString text(json);
  while (text.size() % 4) text.push_back(' ');
  // A null bin means no binary chunk at all, while an empty vector still gets a chunk header with
  // length 0.
  std::vector<uint8> payload(bin ? *bin : std::vector<uint8>{});
  while (payload.size() % 4) payload.push_back(0);
  // 12 bytes of file header and 8 for each chunk header, plus the padded contents. It has to be
  // computed after the padding, or the stored total would fall short.
  const uint32 total = uint32(12 + 8 + text.size() + (bin ? 8 + payload.size() : 0));
  std::vector<uint8> out;
  AppendU32(out, 0x46546C67);
  AppendU32(out, 2);
  AppendU32(out, total);
  // The chunk length counts the padding but not the chunk's own 8-byte header.
  AppendU32(out, uint32(text.size()));
  AppendU32(out, 0x4E4F534A);
  out.insert(out.end(), text.begin(), text.end());
  if (bin) {
    AppendU32(out, uint32(payload.size()));
    AppendU32(out, 0x004E4942);
    out.insert(out.end(), payload.begin(), payload.end());
  }
  return out;
}

}  // namespace kelvo::gltf::test
