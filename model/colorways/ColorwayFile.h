#pragma once

#include <cstdint>
// The colourway file beside a model: where it lives, how it is read and
// written, and how texture paths inside it relate to the model's folder.

#include <cstddef>

#include "engine/core/String.h"
#include "engine/core/Types.h"

class USerializer;

namespace kelvo::colorways {

// Limits on what one file may make: it comes from outside (a cloud download)
// and every stored colourway starts as a copy of the embedded one.
inline constexpr int64 MaxColorwayFileBytes = int64(64) << 20;
inline constexpr std::size_t MaxStoredColorways = 1000;
inline constexpr std::size_t MaxStoredSections = 1024;

// The model file with its last extension replaced by "colorways" (".colorways"
// appended when it has none), never the model file itself.
FString GetColorwayFilePath(const FString& ModelFileName);

// Reads the file into the serializer; false (serializer unchanged) when it is
// missing, too large or not a JSON object. UTF-8 and UTF-16 with BOM are read.
bool ReadColorwayFile(USerializer& Serializer, const FString& Path);

// Writes the serializer's document in the pretty layout, replacing the file
// atomically: 8-bit when all of it is ASCII, else UTF-16 LE with BOM.
bool WriteColorwayFile(const USerializer& Serializer, const FString& Path);

// The largest image file a colourway names outside the model's folder.
inline constexpr std::uintmax_t MaxOutsideTextureBytes = std::uintmax_t(256) << 20;

// How a texture override is stored: its image-cache key made relative to the
// model's folder ("/"-joined) when the file lies inside that folder tree; the
// file's absolute path when it lies elsewhere (the user picked it there); the
// key unchanged for an embedded image or a path with no file behind it.
FString MakeStoredTexturePath(const FString& CacheKey, const FString& ModelFolder);

// The absolute path a stored texture path names inside the model's folder
// tree; empty when it is absolute or leaves the tree (by ".." or a link).
FString ResolveConfinedTexturePath(const FString& StoredPath, const FString& ModelFolder);

// The file a stored texture path is read from: a relative path only inside
// the model's folder tree, an absolute one only when it is a regular file of
// at most MaxOutsideTextureBytes (never a folder, FIFO or device). Empty when
// the path is refused.
FString ResolveStoredTexturePath(const FString& StoredPath, const FString& ModelFolder);

}  // namespace kelvo::colorways
