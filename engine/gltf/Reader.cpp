/*
 * Turns a .gltf text or a .glb binary, from memory or from disk, into a document whose buffers are
 * ready to read. Both kinds meet in Finish, which takes the parsed JSON, sets the root folder and,
 * unless the options turn it off, has LoadBuffers find the bytes of each buffer. A .glb first goes
 * through SplitGlb, which yields views into the input, so the input must outlive the call to
 * Finish. Bytes read from disk are shared with the document instead of being copied, while bytes
 * lent by a caller are copied.
 */
#include "engine/gltf/Reader.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>

#include "engine/core/ConfinedFile.h"
#include "engine/core/FileRead.h"
#include "engine/gltf/Uri.h"

namespace kelvo::gltf {

using str::Printf;

namespace {

// The tags are compared with values from ReadU32, so the first character sits in the lowest byte:
// 'g' is the 0x67 at the right end.
constexpr uint32 GlbMagic = 0x46546C67;      // "glTF"
constexpr uint32 GlbJsonChunk = 0x4E4F534A;  // "JSON"
constexpr uint32 GlbBinChunk = 0x004E4942;   // "BIN\0"

// Little-endian whatever the host: 14 00 00 00 gives 20. Nothing is bounds-checked here, so
// callers must first make sure that offset + 4 lies within bytes.
uint32 ReadU32(std::span<const uint8> bytes, uint64 offset) {
  return uint32(bytes[offset]) | uint32(bytes[offset + 1]) << 8 | uint32(bytes[offset + 2]) << 16 |
         uint32(bytes[offset + 3]) << 24;
}

// The whole model file, read once into storage that is not zero-filled first;
// the size is checked before anything is allocated.
TGltfResult<file::FFileBytes> ReadFile(const FString& path, uint64 maxBytes) {
  file::FRegularFile opened;
  FString why;
  if (!file::OpenRegularFile(path, opened, why)) {
    return Fail(Printf("cannot open \"%s\": %s", path.c_str(), why.c_str()));
  }
  if (opened.Size > maxBytes) {
    return Fail("Quota exceeded : file size > MaxFileSize");
  }
  file::FFileBytes bytes;
  if (!file::ReadWholeFile(opened, maxBytes, bytes, why)) {
    return Fail(Printf("cannot read \"%s\": %s", path.c_str(), why.c_str()));
  }
  return bytes;
}

// Json and Bin are views into the bytes given to SplitGlb and own nothing.
struct FGlbChunks {
  std::string_view Json;
  std::span<const uint8> Bin;
  // An empty chunk and a missing one both leave Bin empty; this flag tells them apart.
  bool bHasBin = false;
  // Owner of the bytes Bin lies in, when the chunk may be used in place.
  std::shared_ptr<const uint8[]> Storage;
};

// Expects a 12-byte header (magic, version, total length), then chunks of an 8-byte header
// (length, type) and their payload. The first chunk must be JSON, so its payload starts at byte
// 20, the smallest size accepted.
TGltfResult<FGlbChunks> SplitGlb(std::span<const uint8> bytes) {
  if (bytes.size() < 20) {
    return Fail("Invalid GLB header: the file is shorter than its header");
  }
  if (ReadU32(bytes, 0) != GlbMagic) {
    return Fail("Invalid GLB header: bad magic");
  }
  // Tested before the lengths and chunk types, so that a version 1 file is reported as older and
  // not as broken.
  if (ReadU32(bytes, 4) == 1) {
    return FailOlderVersion("it is a glTF 1.0 binary; this reader reads glTF 2.0");
  }
  // Lengths are widened to 64 bits so that sums such as offset + 8 + length cannot wrap around.
  const uint64 total = ReadU32(bytes, 8);
  // The file may be longer than the declared total; from here on total is the limit, and bytes
  // after it are ignored.
  if (total > bytes.size()) {
    return Fail("Invalid GLB header: length exceeds the file");
  }
  const uint64 jsonLength = ReadU32(bytes, 12);
  if (ReadU32(bytes, 16) != GlbJsonChunk) {
    return Fail("Invalid GLB header: the first chunk is not JSON");
  }
  if (20 + jsonLength > total) {
    return Fail("Invalid GLB header: JSON chunk exceeds the file");
  }
  FGlbChunks chunks;
  chunks.Json = std::string_view(reinterpret_cast<const char*>(bytes.data()) + 20, jsonLength);
  // Chunks are 4-byte aligned; unknown chunk types are skipped.
  uint64 offset = (20 + jsonLength + 3) & ~uint64(3);
  // With a JSON length of 41 the first offset is (20 + 41 + 3) rounded down to a multiple of 4,
  // which is 64. Rounding may carry offset past total; the loop then ends, as it does when fewer
  // than 8 bytes remain.
  while (offset + 8 <= total) {
    const uint64 length = ReadU32(bytes, offset);
    const uint32 type = ReadU32(bytes, offset + 4);
    if (offset + 8 + length > total) {
      return Fail("Invalid GLB header: chunk exceeds the file");
    }
    // The first binary chunk wins; later ones are stepped over like unknown types.
    if (type == GlbBinChunk && !chunks.bHasBin) {
      chunks.Bin = bytes.subspan(offset + 8, length);
      chunks.bHasBin = true;
    }
    // Moves on by at least 8 bytes even for an empty chunk, so the loop must end.
    offset = (offset + 8 + length + 3) & ~uint64(3);
  }
  return chunks;
}

// Fills every buffer's Data with exactly ByteLength bytes.
TGltfResult<bool> LoadBuffers(FDocument& document, const FGlbChunks* glb, const FReadOptions& options) {
  // The declared sizes of all buffers are checked in a first pass, before any bytes are copied,
  // decoded or read.
  uint64 total = 0;
  for (const FBuffer& buffer : document.Buffers) {
    if (buffer.ByteLength > options.MaxBufferBytes) {
      return Fail("Quota exceeded : buffer.byteLength > MaxBufferByteLength");
    }
    // Compares with what is left instead of adding first, which could overflow. Since total never
    // passes the cap, the subtraction cannot go below zero: with a cap of 100 and 60 used, 40
    // still fits and 41 does not.
    if (buffer.ByteLength > options.MaxTotalBufferBytes - total) {
      return Fail("Quota exceeded : total buffer bytes > MaxTotalBufferBytes");
    }
    total += buffer.ByteLength;
  }
  for (std::size_t i = 0; i < document.Buffers.size(); ++i) {
    FBuffer& buffer = document.Buffers[i];
    if (buffer.Uri.empty()) {
      // Only buffer 0 may stand for the binary chunk, and glb is null for text documents.
      if (!glb || i != 0 || !glb->bHasBin) {
        return Fail(Printf("buffer %zu has no uri and no GLB binary chunk", i));
      }
      // A longer chunk is accepted, for instance one with padding at its end; only the first
      // ByteLength bytes are used.
      if (glb->Bin.size() < buffer.ByteLength) {
        return Fail(Printf("buffer %zu is longer than the GLB binary chunk", i));
      }
      const std::span<const uint8> chunk = glb->Bin.first(std::size_t(buffer.ByteLength));
      if (glb->Storage) {
        buffer.InPlace = chunk;
        if (document.FileStorage.empty() || document.FileStorage.back() != glb->Storage)
          document.FileStorage.push_back(glb->Storage);
      } else {
        buffer.Data.assign(chunk.begin(), chunk.end());
      }
      continue;
    }
    if (IsDataUri(buffer.Uri)) {
      // Base64 yields three bytes per four characters: refuse before decoding.
      if (buffer.Uri.size() / 4 * 3 > options.MaxTotalBufferBytes) {
        return Fail("Quota exceeded : data URI > MaxTotalBufferBytes");
      }
      TGltfResult<std::vector<uint8>> bytes = DecodeDataUri(buffer.Uri);
      if (!bytes) {
        return Fail(Printf("buffer %zu: %s", i, bytes.Error().c_str()));
      }
      if (bytes.Value().size() < buffer.ByteLength) {
        return Fail(Printf("buffer %zu holds fewer bytes than its byteLength", i));
      }
      buffer.Data = std::move(bytes.Value());
      // Can only shrink, because shorter data was refused above.
      buffer.Data.resize(buffer.ByteLength);
      continue;
    }
    TGltfResult<FString> path = ResolveConfinedPath(document.RootFolder, buffer.Uri);
    if (!path) {
      return Fail(path.Error());
    }
    // Read through the descriptor's real path: a symlink in the model's
    // folder cannot make it read a file outside.
    file::FFileBytes read;
    FString why;
    if (!file::ReadConfinedFile(document.RootFolder, path.Value(),
                                std::min(options.MaxFileBytes, options.MaxTotalBufferBytes), read, &why)) {
      return Fail(Printf("buffer %zu: %s", i, why.c_str()));
    }
    if (read.Size < buffer.ByteLength) {
      return Fail(Printf("buffer %zu holds fewer bytes than its byteLength", i));
    }
    std::shared_ptr<const uint8[]> storage(std::move(read.Data));
    // The view is taken before storage is moved into the document. The move passes on ownership
    // and leaves the bytes at their address, so InPlace stays valid as long as FileStorage holds
    // them.
    buffer.InPlace = std::span<const uint8>(storage.get(), std::size_t(buffer.ByteLength));
    document.FileStorage.push_back(std::move(storage));
  }
  return true;
}

TGltfResult<FDocument> Finish(TGltfResult<FDocument> parsed, const FString& rootFolder, const FGlbChunks* glb,
                              const FReadOptions& options) {
  // A failed parse is passed on untouched, which keeps its older-version mark.
  if (!parsed) {
    return parsed;
  }
  FDocument& document = parsed.Value();
  // Must come before LoadBuffers, which resolves relative URIs against this folder.
  document.RootFolder = rootFolder;
  if (options.bLoadBuffers) {
    try {
      TGltfResult<bool> loaded = LoadBuffers(document, glb, options);
      if (!loaded) {
        return Fail(loaded.Error());
      }
    } catch (const std::bad_alloc&) {
      return Fail("out of memory while loading buffers");
    }
  }
  return parsed;
}

}  // namespace

// Without GLB chunks, a buffer that has no uri is an error once buffers are loaded.
TGltfResult<FDocument> LoadFromText(std::string_view json, const FString& rootFolder, const FReadOptions& options) {
  return Finish(ParseJson(json, options), rootFolder, nullptr, options);
}

namespace {

// A null storage means the bytes belong to the caller, and LoadBuffers then copies the chunk.
TGltfResult<FDocument> LoadGlb(std::span<const uint8> glb, std::shared_ptr<const uint8[]> storage,
                               const FString& rootFolder, const FReadOptions& options) {
  // LoadFromFile has checked this already; for LoadFromBinary it is the first size check.
  if (glb.size() > options.MaxFileBytes) {
    return Fail("Quota exceeded : file size > MaxFileSize");
  }
  TGltfResult<FGlbChunks> chunks = SplitGlb(glb);
  if (!chunks) {
    // The error moves to a result of another type, so the older-version mark has to be carried
    // over by hand.
    return chunks.IsOlderVersion() ? FailOlderVersion(chunks.Error()) : Fail(chunks.Error());
  }
  chunks.Value().Storage = std::move(storage);
  return Finish(ParseJson(chunks.Value().Json, options), rootFolder, &chunks.Value(), options);
}

}  // namespace

TGltfResult<FDocument> LoadFromBinary(std::span<const uint8> glb, const FString& rootFolder,
                                      const FReadOptions& options) {
  // The caller keeps its bytes: the binary chunk is copied.
  return LoadGlb(glb, nullptr, rootFolder, options);
}

TGltfResult<FDocument> LoadFromFile(const FString& path, const FReadOptions& options) {
  TGltfResult<file::FFileBytes> bytes = ReadFile(path, options.MaxFileBytes);
  if (!bytes) {
    return Fail(bytes.Error());
  }
  const FString root = std::filesystem::path(path).parent_path().string();
  file::FFileBytes& data = bytes.Value();
  // The name alone decides, not the content: a GLB under another extension is parsed as text.
  if (str::EndsWithIgnoreCase(path, ".glb")) {
    // Taken before data.Data is moved into the shared pointer; the bytes stay where they are, so
    // the span remains good.
    const std::span<const uint8> glb = data.Bytes();
    return LoadGlb(glb, std::shared_ptr<const uint8[]>(std::move(data.Data)), root, options);
  }
  return LoadFromText(std::string_view(reinterpret_cast<const char*>(data.Data.get()), data.Size), root, options);
}

}  // namespace kelvo::gltf
