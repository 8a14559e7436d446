/*
 * Lists the files a model refers to without loading its buffers. GatherModelFileLists parses the
 * structure, by way of ReadGLBStructure for .glb files, then collects buffer and image URIs that
 * pass the folder check. Import shares the limits set in ImportReadOptions, so both paths accept
 * the same sizes.
 */
#include "model/gltf/GltfModelFiles.h"

#include <filesystem>
#include <fstream>

#include "engine/gltf/Uri.h"

namespace kelvo::gltfimport {

using gltf::Fail;
using gltf::FDocument;
using gltf::TGltfResult;

namespace {

constexpr uint32 GlbMagic = 0x46546C67;      // "glTF"
constexpr uint32 GlbJsonChunk = 0x4E4F534A;  // "JSON"

// Assembles the value low byte first, whatever the byte order of the machine: 67 6C 54 46 gives
// 0x46546C67, the GLB magic.
uint32 ReadU32(const unsigned char* Bytes) {
  return uint32(Bytes[0]) | uint32(Bytes[1]) << 8 | uint32(Bytes[2]) << 16 | uint32(Bytes[3]) << 24;
}

void AddOnce(std::vector<FString>& List, const FString& Uri) {
  for (const FString& Existing : List)
    if (str::EqualsIgnoreCase(Existing, Uri)) return;
  List.push_back(Uri);
}

bool StaysInModelFolder(const FString& Root, const FString& Uri) {
  // A data URI has no path to resolve, so it passes without a folder check.
  return gltf::IsDataUri(Uri) || gltf::ResolveConfinedPath(Root, Uri).IsOk();
}

}  // namespace

gltf::FReadOptions ImportReadOptions() {
  gltf::FReadOptions Options;
  Options.MaxBuffers = 65536;
  Options.MaxFileBytes = uint64(1) << 30;
  Options.MaxBufferBytes = uint64(1) << 30;
  return Options;
}

TGltfResult<FDocument> ReadGLBStructure(const FString& Path, const gltf::FReadOptions& Options) {
  std::error_code Error;
  const uint64 FileSize = std::filesystem::file_size(Path, Error);
  std::ifstream In(Path, std::ios::binary);
  if (Error || !In) return Fail(str::Printf("cannot open \"%s\"", Path.c_str()));
  // Holds the 12-byte file header and the 8-byte header of the first chunk, which is why 20 is
  // added to the JSON length below.
  unsigned char Header[20];
  if (!In.read(reinterpret_cast<char*>(Header), sizeof(Header))) {
    return Fail(str::Printf("cannot read \"%s\": shorter than a GLB header", Path.c_str()));
  }
  // Widened to 64 bits so that adding 20 cannot wrap: in 32 bits, 0xFFFFFFF0 + 20 would come out
  // as 4 and pass the checks.
  const uint64 Total = ReadU32(Header + 8);
  const uint64 JsonLength = ReadU32(Header + 12);
  if (ReadU32(Header) != GlbMagic || ReadU32(Header + 16) != GlbJsonChunk || Total < JsonLength + 20) {
    return Fail("Invalid GLB header");
  }
  if (JsonLength + 20 > Options.MaxFileBytes) return Fail("Quota exceeded : file size > MaxFileSize");
  // The length is checked against the file before anything is allocated for it.
  if (JsonLength + 20 > FileSize) return Fail("Invalid GLB header: JSON chunk exceeds the file");
  FString Json(std::size_t(JsonLength), '\0');
  if (!In.read(Json.data(), std::streamsize(JsonLength))) {
    return Fail(str::Printf("cannot read \"%s\"", Path.c_str()));
  }
  gltf::FReadOptions StructureOnly = Options;
  // Only the JSON chunk has been read, so there is no binary data to fill buffers from.
  StructureOnly.bLoadBuffers = false;
  TGltfResult<FDocument> Parsed = gltf::ParseJson(Json, StructureOnly);
  // ParseJson sees text without a path, and the folder check needs this root to resolve URIs
  // against.
  if (Parsed) Parsed.Value().RootFolder = std::filesystem::path(Path).parent_path().string();
  return Parsed;
}

TGltfResult<FModelFileLists> GatherModelFileLists(const FString& ModelPath) {
  gltf::FReadOptions Options = ImportReadOptions();
  Options.bLoadBuffers = false;
  TGltfResult<FDocument> Read = str::EndsWithIgnoreCase(ModelPath, ".glb") ? ReadGLBStructure(ModelPath, Options)
                                                                           : gltf::LoadFromFile(ModelPath, Options);
  if (!Read) return Fail(Read.Error());
  const FDocument& Document = Read.Value();
  FModelFileLists Lists;
  for (const gltf::FBuffer& Buffer : Document.Buffers) {
    // A URI that leads out of the folder is dropped silently and does not fail the gather.
    if (!Buffer.Uri.empty() && StaysInModelFolder(Document.RootFolder, Buffer.Uri))
      AddOnce(Lists.ModelFiles, Buffer.Uri);
  }
  for (const gltf::FImage& Image : Document.Images) {
    if (!Image.Uri.empty() && StaysInModelFolder(Document.RootFolder, Image.Uri))
      AddOnce(Lists.TextureFiles, Image.Uri);
  }
  return Lists;
}

}  // namespace kelvo::gltfimport
