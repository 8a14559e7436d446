// Reads a model with assimp as a point of comparison for kelvo-import-bench.
// Prints the same counts and the seconds aiImportFile took. Vertices and
// triangles count every node's meshes, as our importer gives each node its own
// copy: a mesh that several nodes share counts once per node.

#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <chrono>
#include <cstdio>

namespace {

void CountNode(const aiScene& Scene, const aiNode& Node, unsigned long long& Vertices, unsigned long long& Triangles) {
  for (unsigned I = 0; I < Node.mNumMeshes; ++I) {
    const aiMesh& Mesh = *Scene.mMeshes[Node.mMeshes[I]];
    Vertices += Mesh.mNumVertices;
    Triangles += Mesh.mNumFaces;
  }
  for (unsigned I = 0; I < Node.mNumChildren; ++I) CountNode(Scene, *Node.mChildren[I], Vertices, Triangles);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <model file>\n", argv[0]);
    return 2;
  }
  const auto Start = std::chrono::steady_clock::now();
  const aiScene* Scene = aiImportFile(argv[1], aiProcess_Triangulate);
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  if (!Scene) {
    std::fprintf(stderr, "import failed: %s\n", aiGetErrorString());
    return 1;
  }
  unsigned long long Vertices = 0, Triangles = 0;
  if (Scene->mRootNode) CountNode(*Scene, *Scene->mRootNode, Vertices, Triangles);
  std::printf("sections %u\nvertices %llu\ntriangles %llu\nmaterials %u\ntextures %u\nseconds %.6f\n",
              Scene->mNumMeshes, Vertices, Triangles, Scene->mNumMaterials, Scene->mNumTextures, Seconds);
  aiReleaseImport(Scene);
  return 0;
}
