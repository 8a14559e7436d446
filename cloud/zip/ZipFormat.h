/*
 * Holds the zip format's constants and reads or writes its integers byte by byte, so neither the
 * host's byte order nor the alignment of the pointer matters. The wider accessors are built on the
 * narrower ones, down to the 16-bit pair that touches the bytes. No accessor checks a length: the
 * caller must have 2, 4 or 8 bytes at the pointer.
 */
#pragma once
// Record signatures, sizes and little-endian field access of the zip format,
// shared by the directory reader and the end-record writer.

#include <cstddef>
#include <cstdint>

namespace kelvo::zip {

// Stored low byte first, so 0x04034b50 appears in a file as 50 4b 03 04, the letters PK in front.
inline constexpr std::uint32_t ZipLocalHeaderSignature = 0x04034b50u;
inline constexpr std::uint32_t ZipCentralHeaderSignature = 0x02014b50u;
inline constexpr std::uint32_t ZipEndRecordSignature = 0x06054b50u;
inline constexpr std::uint32_t Zip64EndRecordSignature = 0x06064b50u;
inline constexpr std::uint32_t Zip64LocatorSignature = 0x07064b50u;

// Fixed parts only; names, extra fields and comments come on top.
inline constexpr std::size_t ZipLocalHeaderSize = 30;
inline constexpr std::size_t ZipCentralHeaderSize = 46;
inline constexpr std::size_t ZipEndRecordSize = 22;
inline constexpr std::size_t Zip64EndRecordSize = 56;
inline constexpr std::size_t Zip64LocatorSize = 20;
// Limit of a 16-bit length field; with its 22 fixed bytes an end record spans at most 65,557
// bytes.
inline constexpr std::size_t ZipMaxCommentSize = 0xFFFF;

inline constexpr std::uint16_t Zip64ExtraId = 0x0001;
inline constexpr std::uint16_t ZipAesExtraId = 0x9901;
// A 16- or 32-bit field holding this says "look in the zip64 record".
inline constexpr std::uint16_t ZipSaturated16 = 0xFFFF;
inline constexpr std::uint32_t ZipSaturated32 = 0xFFFFFFFFu;

inline std::uint16_t ReadLe16(const std::uint8_t* At) { return static_cast<std::uint16_t>(At[0] | (At[1] << 8)); }
inline std::uint32_t ReadLe32(const std::uint8_t* At) {
  return static_cast<std::uint32_t>(ReadLe16(At)) | (static_cast<std::uint32_t>(ReadLe16(At + 2)) << 16);
}
inline std::uint64_t ReadLe64(const std::uint8_t* At) {
  return static_cast<std::uint64_t>(ReadLe32(At)) | (static_cast<std::uint64_t>(ReadLe32(At + 4)) << 32);
}

inline void WriteLe16(std::uint8_t* At, std::uint16_t Value) {
  At[0] = static_cast<std::uint8_t>(Value);
  At[1] = static_cast<std::uint8_t>(Value >> 8);
}
inline void WriteLe32(std::uint8_t* At, std::uint32_t Value) {
  WriteLe16(At, static_cast<std::uint16_t>(Value));
  WriteLe16(At + 2, static_cast<std::uint16_t>(Value >> 16));
}
inline void WriteLe64(std::uint8_t* At, std::uint64_t Value) {
  WriteLe32(At, static_cast<std::uint32_t>(Value));
  WriteLe32(At + 4, static_cast<std::uint32_t>(Value >> 32));
}

}  // namespace kelvo::zip
