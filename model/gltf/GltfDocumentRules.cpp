/*
 * Settles two matters about a parsed document: where the walk over its nodes starts, and whether
 * an extension it requires rules the import out. Both functions only read the document and keep
 * nothing between calls. Scene node lists are returned as the file gives them, so whoever walks
 * them has to check the indices.
 */
#include "model/gltf/GltfDocumentRules.h"

#include <string_view>

namespace kelvo::gltfimport {

std::vector<int32> DefaultSceneNodes(const gltf::FDocument& Document) {
  if (Document.Scene >= 0 && std::size_t(Document.Scene) < Document.Scenes.size())
    return Document.Scenes[std::size_t(Document.Scene)].Nodes;
  if (!Document.Scenes.empty()) return Document.Scenes[0].Nodes;
  // If node 0 lists children 1 and 2 and no node lists 3, the result is {0, 3}. Nodes that form
  // nothing but a cycle are all children, which gives an empty list.
  std::vector<bool> IsChild(Document.Nodes.size(), false);
  for (const gltf::FNode& Node : Document.Nodes)
    for (const int32 Child : Node.Children)
      if (Child >= 0 && std::size_t(Child) < IsChild.size()) IsChild[std::size_t(Child)] = true;
  std::vector<int32> Roots;
  for (std::size_t I = 0; I < IsChild.size(); ++I)
    if (!IsChild[I]) Roots.push_back(int32(I));
  return Roots;
}

std::optional<FString> FirstUnsupportedRequiredExtension(const gltf::FDocument& Document) {
  // Extensions whose data the importer reads; the rest change what the file
  // means and cannot be ignored when the file requires them.
  static constexpr std::string_view Implemented[] = {"KHR_mesh_quantization", "KHR_texture_transform",
                                                     "KHR_materials_pbrSpecularGlossiness",
                                                     "CLO_materials_reflection_intensity"};
  for (const FString& Name : Document.ExtensionsRequired) {
    bool bKnown = false;
    for (const std::string_view Known : Implemented) bKnown |= Name == Known;
    if (!bKnown) return Name;
  }
  return std::nullopt;
}

}  // namespace kelvo::gltfimport
