/*
 * Loads the glTF document that an asset's JSON names and answers questions about its nodes.
 * LoadSkinSource returns each failure as an error whose message names the asset or the source
 * file, ready for the caller to log. The node helpers work on the loaded document and use its node
 * indices unchecked.
 */
#include "engine/animation/GltfSkinSource.h"

#include "engine/core/Paths.h"
#include "engine/gltf/Reader.h"

namespace kelvo::animation {

namespace {
// A skinned character is a few megabytes; much larger is not an asset of ours.
constexpr uint64 kMaxSourceBytes = uint64(256) << 20;
}  // namespace

TExpected<gltf::FDocument> LoadSkinSource(const FJsonObject& Json, const FAssetLoadContext& Context) {
  FString Source;
  if (!Json.TryGetStringField("Source", Source) || Source.empty())
    return Unexpected(EErrorCode::InvalidArgument, "no \"Source\" in " + Context.Filename);
  const FString File = Context.ResolveRelativeFile(Source);
  if (File.empty() || !FPaths::FileExists(File))
    return Unexpected(EErrorCode::NotFound, "no source file \"" + Source + "\" beside " + Context.Filename);
  gltf::FReadOptions Options;
  Options.MaxFileBytes = kMaxSourceBytes;
  Options.MaxTotalBufferBytes = kMaxSourceBytes;
  Options.MaxBufferBytes = kMaxSourceBytes;
  gltf::TGltfResult<gltf::FDocument> Document = gltf::LoadFromFile(File, Options);
  if (!Document) return Unexpected(EErrorCode::Malformed, File + ": " + Document.Error());
  // A document can load and still carry a skinning error, so success alone is not enough here.
  if (!Document.Value().SkinningError.empty())
    return Unexpected(EErrorCode::Malformed, File + ": " + Document.Value().SkinningError);
  return std::move(Document.Value());
}

// Node must be a valid index. An unnamed node 7 becomes "Joint7", so its keys still get a bone
// name.
FString JointName(const gltf::FDocument& Document, int32 Node) {
  const FString& Name = Document.Nodes[static_cast<std::size_t>(Node)].Name;
  return Name.empty() ? "Joint" + std::to_string(Node) : Name;
}

// Inverts the child lists: if node 0 has children 1 and 2, the result is -1, 0, 0, where -1 marks
// a root.
std::vector<int32> NodeParents(const gltf::FDocument& Document) {
  std::vector<int32> Parents(Document.Nodes.size(), -1);
  for (std::size_t Node = 0; Node < Document.Nodes.size(); ++Node)
    for (const int32 Child : Document.Nodes[Node].Children) Parents[static_cast<std::size_t>(Child)] = int32(Node);
  return Parents;
}

}  // namespace kelvo::animation
