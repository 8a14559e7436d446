#pragma once
// FFileHelper: whole-file reads and writes. Text is UTF-8 in memory; files may be
// UTF-8 (with or without BOM) or UTF-16 with a BOM. A write replaces the file
// atomically (a temporary file beside it, fsync, rename) unless it appends.

#include <optional>
#include <span>
#include <vector>

#include "engine/core/String.h"

enum class EEncodingOptions : uint8 {
  AutoDetect,           // 8-bit when every character is ASCII, else UTF-16 LE with BOM
  ForceAnsi,            // 8-bit; characters above 127 become "?"
  ForceUnicode,         // UTF-16 LE with BOM
  ForceUTF8,            // UTF-8 with BOM
  ForceUTF8WithoutBOM,  // UTF-8 as it is
};

enum class EFileWrite : uint32 {
  None = 0,
  Append = 1u << 0,  // add to the end instead of replacing (not atomic)
};

class FFileHelper {
 public:
  // Reads refuse larger files rather than allocate without bound.
  static constexpr int64 DefaultMaxFileSize = int64(1) << 30;

  static bool LoadFileToString(FString& out, const FString& path);
  static bool LoadFileToString(FString& out, const FString& path, int64 maxBytes);
  static bool LoadFileToArray(std::vector<uint8>& out, const FString& path, int64 maxBytes = DefaultMaxFileSize);
  // Decodes file bytes as LoadFileToString does.
  static FString BufferToString(std::span<const uint8> bytes);

  // `mode` sets the file's permission bits (e.g. 0600); without it a replaced file
  // keeps its bits and a new one gets 0666 less the umask. Missing folders are made.
  static bool SaveStringToFile(const FString& text, const FString& path,
                               EEncodingOptions encoding = EEncodingOptions::AutoDetect,
                               EFileWrite flags = EFileWrite::None, std::optional<uint32> mode = std::nullopt);
  static bool SaveArrayToFile(std::span<const uint8> bytes, const FString& path, EFileWrite flags = EFileWrite::None,
                              std::optional<uint32> mode = std::nullopt);
};
