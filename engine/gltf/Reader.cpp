#include "engine/gltf/Reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "engine/core/ConfinedFile.h"
#include "engine/core/ScopedFd.h"
#include "engine/gltf/Uri.h"

namespace kelvo::gltf {

using str::Printf;

namespace {

constexpr uint32 GlbMagic = 0x46546C67;      // "glTF"
constexpr uint32 GlbJsonChunk = 0x4E4F534A;  // "JSON"
constexpr uint32 GlbBinChunk = 0x004E4942;   // "BIN\0"

uint32 ReadU32(std::span<const uint8> bytes, uint64 offset) {
  return uint32(bytes[offset]) | uint32(bytes[offset + 1]) << 8 | uint32(bytes[offset + 2]) << 16 |
         uint32(bytes[offset + 3]) << 24;
}

// The whole model file, read once into storage that is not zero-filled first;
// the size is checked before anything is allocated.
struct FFileBytes {
  std::unique_ptr<uint8[]> Data;
  std::size_t Size = 0;
};

TGltfResult<FFileBytes> ReadFile(const FString& path, uint64 maxBytes) {
  FScopedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.IsValid()) {
    return Fail(Printf("cannot open \"%s\": %s", path.c_str(), std::strerror(errno)));
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return Fail(Printf("cannot open \"%s\": not a regular file", path.c_str()));
  }
  if (st.st_size < 0 || uint64(st.st_size) > maxBytes) {
    return Fail("Quota exceeded : file size > MaxFileSize");
  }
  FFileBytes bytes;
  bytes.Size = std::size_t(st.st_size);
  bytes.Data.reset(new uint8[bytes.Size ? bytes.Size : 1]);
  std::size_t done = 0;
  while (done < bytes.Size) {
    const ssize_t n = ::read(fd.Get(), bytes.Data.get() + done, bytes.Size - done);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    done += std::size_t(n);
  }
  if (done != bytes.Size) {
    return Fail(Printf("cannot read \"%s\"", path.c_str()));
  }
  return bytes;
}

struct FGlbChunks {
  std::string_view Json;
  std::span<const uint8> Bin;
  bool bHasBin = false;
};

TGltfResult<FGlbChunks> SplitGlb(std::span<const uint8> bytes) {
  if (bytes.size() < 20) {
    return Fail("Invalid GLB header: the file is shorter than its header");
  }
  if (ReadU32(bytes, 0) != GlbMagic) {
    return Fail("Invalid GLB header: bad magic");
  }
  const uint64 total = ReadU32(bytes, 8);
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
  while (offset + 8 <= total) {
    const uint64 length = ReadU32(bytes, offset);
    const uint32 type = ReadU32(bytes, offset + 4);
    if (offset + 8 + length > total) {
      return Fail("Invalid GLB header: chunk exceeds the file");
    }
    if (type == GlbBinChunk && !chunks.bHasBin) {
      chunks.Bin = bytes.subspan(offset + 8, length);
      chunks.bHasBin = true;
    }
    offset = (offset + 8 + length + 3) & ~uint64(3);
  }
  return chunks;
}

// Fills every buffer's Data with exactly ByteLength bytes.
TGltfResult<bool> LoadBuffers(FDocument& document, const FGlbChunks* glb, const FReadOptions& options) {
  uint64 total = 0;
  for (const FBuffer& buffer : document.Buffers) {
    if (buffer.ByteLength > options.MaxBufferBytes) {
      return Fail("Quota exceeded : buffer.byteLength > MaxBufferByteLength");
    }
    if (buffer.ByteLength > options.MaxTotalBufferBytes - total) {
      return Fail("Quota exceeded : total buffer bytes > MaxTotalBufferBytes");
    }
    total += buffer.ByteLength;
  }
  for (std::size_t i = 0; i < document.Buffers.size(); ++i) {
    FBuffer& buffer = document.Buffers[i];
    if (buffer.Uri.empty()) {
      if (!glb || i != 0 || !glb->bHasBin) {
        return Fail(Printf("buffer %zu has no uri and no GLB binary chunk", i));
      }
      if (glb->Bin.size() < buffer.ByteLength) {
        return Fail(Printf("buffer %zu is longer than the GLB binary chunk", i));
      }
      buffer.Data.assign(glb->Bin.begin(), glb->Bin.begin() + std::ptrdiff_t(buffer.ByteLength));
      continue;
    }
    TGltfResult<std::vector<uint8>> bytes = Fail("");
    if (IsDataUri(buffer.Uri)) {
      // Base64 yields three bytes per four characters: refuse before decoding.
      if (buffer.Uri.size() / 4 * 3 > options.MaxTotalBufferBytes) {
        return Fail("Quota exceeded : data URI > MaxTotalBufferBytes");
      }
      bytes = DecodeDataUri(buffer.Uri);
    } else {
      TGltfResult<FString> path = ResolveConfinedPath(document.RootFolder, buffer.Uri);
      if (!path) {
        return Fail(path.Error());
      }
      // Read through the descriptor's real path: a symlink in the model's
      // folder cannot make it read a file outside.
      std::vector<uint8> read;
      FString why;
      if (file::ReadConfinedFile(document.RootFolder, path.Value(),
                                 std::min(options.MaxFileBytes, options.MaxTotalBufferBytes), read, &why)) {
        bytes = std::move(read);
      } else {
        bytes = Fail(why);
      }
    }
    if (!bytes) {
      return Fail(Printf("buffer %zu: %s", i, bytes.Error().c_str()));
    }
    if (bytes.Value().size() < buffer.ByteLength) {
      return Fail(Printf("buffer %zu holds fewer bytes than its byteLength", i));
    }
    buffer.Data = std::move(bytes.Value());
    buffer.Data.resize(buffer.ByteLength);
  }
  return true;
}

TGltfResult<FDocument> Finish(TGltfResult<FDocument> parsed, const FString& rootFolder, const FGlbChunks* glb,
                              const FReadOptions& options) {
  if (!parsed) {
    return parsed;
  }
  FDocument& document = parsed.Value();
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

TGltfResult<FDocument> LoadFromText(std::string_view json, const FString& rootFolder, const FReadOptions& options) {
  return Finish(ParseJson(json, options), rootFolder, nullptr, options);
}

TGltfResult<FDocument> LoadFromBinary(std::span<const uint8> glb, const FString& rootFolder,
                                      const FReadOptions& options) {
  if (glb.size() > options.MaxFileBytes) {
    return Fail("Quota exceeded : file size > MaxFileSize");
  }
  TGltfResult<FGlbChunks> chunks = SplitGlb(glb);
  if (!chunks) {
    return Fail(chunks.Error());
  }
  return Finish(ParseJson(chunks.Value().Json, options), rootFolder, &chunks.Value(), options);
}

TGltfResult<FDocument> LoadFromFile(const FString& path, const FReadOptions& options) {
  TGltfResult<FFileBytes> bytes = Fail("");
  try {
    bytes = ReadFile(path, options.MaxFileBytes);
  } catch (const std::bad_alloc&) {
    return Fail("out of memory while reading the file");
  }
  if (!bytes) {
    return Fail(bytes.Error());
  }
  const FString root = std::filesystem::path(path).parent_path().string();
  const FFileBytes& data = bytes.Value();
  if (str::EndsWithIgnoreCase(path, ".glb")) {
    return LoadFromBinary(std::span<const uint8>(data.Data.get(), data.Size), root, options);
  }
  return LoadFromText(std::string_view(reinterpret_cast<const char*>(data.Data.get()), data.Size), root, options);
}

}  // namespace kelvo::gltf
