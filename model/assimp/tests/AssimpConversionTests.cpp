// The assimp importer's pure conversions: meshes, node transforms and the
// files a model consists of.

#include <assimp/mesh.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gltf/Document.h"
#include "model/assimp/AssimpConversion.h"
#include "model/assimp/AssimpModelFiles.h"
#include "model/gltf/GltfTransform.h"

namespace assimpimport = kelvo::assimpimport;

namespace {

// A mesh of four vertices; faces as given (an index list per face).
std::unique_ptr<aiMesh> MakeMesh(const std::vector<std::vector<unsigned>>& Faces) {
  // The mesh owns the raw arrays hung on it and frees them with delete[] in its destructor, as
  // aiFace does with mIndices, so each must come from new[]. Four vertices make 0 to 3 the valid
  // indices.
  auto Mesh = std::make_unique<aiMesh>();
  Mesh->mNumVertices = 4;
  Mesh->mVertices = new aiVector3D[4]{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, 1}};
  Mesh->mNumFaces = unsigned(Faces.size());
  Mesh->mFaces = new aiFace[Faces.size()];
  for (std::size_t F = 0; F < Faces.size(); ++F) {
    Mesh->mFaces[F].mNumIndices = unsigned(Faces[F].size());
    Mesh->mFaces[F].mIndices = new unsigned[Faces[F].size()];
    for (std::size_t K = 0; K < Faces[F].size(); ++K) Mesh->mFaces[F].mIndices[K] = Faces[F][K];
  }
  return Mesh;
}

}  // namespace

TEST(AssimpConversion, PositionsSwapYAndZAndTakeTheScale) {
  const auto Mesh = MakeMesh({{0, 1, 2}});
  const assimpimport::FMeshSectionData Section = assimpimport::ConvertMesh(*Mesh, 100.0f);
  ASSERT_EQ(Section.Vertices.size(), 4u);
  // Vertex 0 is (1, 2, 3); the swap gives (1, 3, 2) and the scale of 100 gives (100, 300, 200).
  EXPECT_EQ(Section.Vertices[0], FVector(100, 300, 200));
  // Swapping two axes mirrors the mesh, yet the index order is expected to stay as it was.
  EXPECT_EQ(Section.Triangles, (std::vector<int32>{0, 1, 2}));
}

TEST(AssimpConversion, KeepsOnlyTrianglesWhoseIndicesNameVertices) {
  // A point, a line, a quad, a triangle past the last vertex, then two good ones.
  const auto Mesh = MakeMesh({{0}, {0, 1}, {0, 1, 2, 3}, {0, 1, 4}, {3, 2, 1}, {0, 2, 3}});
  // Index 4 is one past the last of the four vertices, so its whole face goes. The two faces left
  // keep their order and the order of indices within them, and no vertex is renumbered.
  EXPECT_EQ(assimpimport::ConvertMesh(*Mesh, 1.0f).Triangles, (std::vector<int32>{3, 2, 1, 0, 2, 3}));
  // A mesh with no usable face gives an empty triangle list instead of failing.
  const auto Lines = MakeMesh({{0, 1}, {2}});
  EXPECT_TRUE(assimpimport::ConvertMesh(*Lines, 1.0f).Triangles.empty());
}

TEST(AssimpConversion, OptionalChannels) {
  auto Mesh = MakeMesh({{0, 1, 2}});
  {
    const assimpimport::FMeshSectionData Bare = assimpimport::ConvertMesh(*Mesh, 1.0f);
    // Missing normals differ from the other channels: they come back as one zero vector per
    // vertex, where absent UVs, colours and tangents leave their lists empty.
    EXPECT_EQ(Bare.Normals, std::vector<FVector>(4, FVector(0, 0, 0)));
    EXPECT_TRUE(Bare.UV0.empty());
    EXPECT_TRUE(Bare.Colors.empty());
    EXPECT_TRUE(Bare.Tangents.empty());
  }
  // The same mesh now gains its channels, each an array of mNumVertices elements that the mesh
  // frees. Bitangents stay out for the first check.
  Mesh->mNormals = new aiVector3D[4]{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
  Mesh->mTextureCoords[0] = new aiVector3D[4]{{0.25f, 0.75f, 0}, {}, {}, {}};
  Mesh->mNumUVComponents[0] = 2;
  Mesh->mColors[0] = new aiColor4D[4]{{1, 0.5f, 0, 1}, {0, 0, 0, 0}, {2, -1, 0, 1}, {1, 1, 1, 1}};
  Mesh->mTangents = new aiVector3D[4]{{1, 2, 3}, {}, {}, {}};
  {
    // Tangents need bitangents beside them.
    const assimpimport::FMeshSectionData Section = assimpimport::ConvertMesh(*Mesh, 1.0f);
    // Normals take the same Y and Z swap as positions: (0, 1, 0) becomes (0, 0, 1).
    EXPECT_EQ(Section.Normals[0], FVector(0, 0, 1));
    EXPECT_EQ(Section.Normals[2], FVector(0, 1, 0));
    ASSERT_EQ(Section.UV0.size(), 4u);
    // V is negated, not turned into 1 - V: 0.75 becomes -0.75 and not 0.25.
    EXPECT_EQ(Section.UV0[0], FVector2D(0.25, -0.75));
    ASSERT_EQ(Section.Colors.size(), 4u);
    // Full intensity stays full; values are 8-bit steps within [0, 1].
    EXPECT_EQ(Section.Colors[0], FLinearColor(1.0f, 128 / 255.0f, 0.0f, 1.0f));
    // Vertex 2 has the colour (2, -1, 0, 1); red is clamped down to 1 and green up to 0.
    EXPECT_EQ(Section.Colors[2], FLinearColor(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(Section.Tangents.empty());
  }
  // Zero vectors are enough here, because the presence of the array is what brings the tangents
  // in.
  Mesh->mBitangents = new aiVector3D[4]{};
  const assimpimport::FMeshSectionData Section = assimpimport::ConvertMesh(*Mesh, 1.0f);
  ASSERT_EQ(Section.Tangents.size(), 4u);
  // The tangent (1, 2, 3) is swapped to (1, 3, 2) and keeps its length; it is not normalised.
  EXPECT_EQ(Section.Tangents[0].TangentX, FVector(1, 3, 2));
  EXPECT_FALSE(Section.Tangents[0].bFlipTangentY);
}

TEST(AssimpConversion, NodeTransformMatchesTheGltfImporter) {
  // 90 degrees about assimp's Y axis, scale (2, 3, 4), translation (10, 20, 30).
  const float RowMajor[16] = {0,  0, 4, 10,  //
                              0,  3, 0, 20,  //
                              -2, 0, 0, 30,  //
                              0,  0, 0, 1};
  // Translation sits in the fourth column. Scale shows as the column lengths: (0, 0, -2) gives 2,
  // (0, 3, 0) gives 3 and (4, 0, 0) gives 4, which the axis swap reorders to (2, 4, 3).
  const FTransform Converted = assimpimport::ConvertNodeTransform(RowMajor);
  EXPECT_TRUE(Converted.GetTranslation().Equals(FVector(10, 30, 20), 1e-6));
  EXPECT_TRUE(Converted.GetScale3D().Equals(FVector(2, 4, 3), 1e-6));

  // The same node as glTF stores it: column-major, in metres.
  kelvo::gltf::FNode Node;
  // This transposes the matrix: the X translation moves from RowMajor[3] to Matrix[12].
  for (int Column = 0; Column < 4; ++Column)
    for (int Row = 0; Row < 4; ++Row) Node.Matrix[std::size_t(Column * 4 + Row)] = RowMajor[Row * 4 + Column];
  const FTransform Gltf = kelvo::gltfimport::ConvertNodeTransform(Node);
  EXPECT_TRUE(Converted.GetRotation().Equals(Gltf.GetRotation()));
  EXPECT_TRUE(Converted.GetScale3D().Equals(Gltf.GetScale3D(), 1e-6));
  // The glTF importer turns metres into centimetres while this conversion leaves the translation
  // as it is, so (10, 30, 20) stands against (1000, 3000, 2000).
  EXPECT_TRUE((Converted.GetTranslation() * 100.0).Equals(Gltf.GetTranslation(), 1e-4));
  const FVector Point(1, 2, 3);
  // Moving a point checks rotation, scale and translation together. The glTF side works in units
  // 100 times smaller, so its input point is multiplied as well as the result on the other side.
  EXPECT_TRUE((Converted.TransformPosition(Point) * 100.0).Equals(Gltf.TransformPosition(Point * 100.0), 1e-3));
}

TEST(AssimpModelFiles, RecordsCompanionsBelowTheModelFolder) {
  struct FCase {
    const char* Opened;
    const char* Recorded;  // empty: not recorded
  };
  const FCase Cases[] = {
      {"/models/car/car.obj", ""},          // the model itself
      {"/models/car/./car.obj", ""},        // the model itself, spelt otherwise
      {"/models/car/car.mtl", "/car.mtl"},  // beside the model
      {"/models/car/Car.MTL", ""},          // the same companion in other letters
      {"/models/car/parts/wheel.bin", "/parts/wheel.bin"},
      {"/models/car/parts/../hub.bin", "/hub.bin"},
      {"/models/car/../other.mtl", ""},  // above the model's folder
      {"/models/carpet/rug.mtl", ""},    // a folder whose name begins like the model's
      {"/etc/passwd", ""},
      {"parts\\bolt.bin", "/parts/bolt.bin"},  // relative, written with "\"
  };
  // One list is carried through all cases, so their order matters: "Car.MTL" counts as a duplicate
  // only because "car.mtl" was recorded in the case before it.
  std::vector<FString> Opened;
  for (const FCase& Case : Cases) {
    const std::size_t Before = Opened.size();
    assimpimport::RecordOpenedFile("/models/car/car.obj", Case.Opened, Opened);
    if (*Case.Recorded) {
      // This has to stop the test on failure, since back() on an empty list is undefined.
      ASSERT_EQ(Opened.size(), Before + 1) << Case.Opened;
      EXPECT_EQ(Opened.back(), Case.Recorded) << Case.Opened;
    } else {
      EXPECT_EQ(Opened.size(), Before) << Case.Opened;
    }
  }
}

TEST(AssimpModelFiles, TexturesOutsideTheModelTreeAreNotFiles) {
  EXPECT_TRUE(assimpimport::IsTextureFileInModelTree("/m/a.fbx", "tex/a.png"));
  // An absolute path is judged by where it leads: this one lies below /m and counts, while the one
  // under /home does not.
  EXPECT_TRUE(assimpimport::IsTextureFileInModelTree("/m/a.fbx", "/m/tex/a.png"));
  EXPECT_TRUE(assimpimport::IsTextureFileInModelTree("/m/a.fbx", "tex\\a.png"));
  EXPECT_FALSE(assimpimport::IsTextureFileInModelTree("/m/a.fbx", "../a.png"));
  EXPECT_FALSE(assimpimport::IsTextureFileInModelTree("/m/a.fbx", "/home/user/a.png"));
  EXPECT_FALSE(assimpimport::IsTextureFileInModelTree("/m/a.fbx", "*0"));
  EXPECT_FALSE(assimpimport::IsTextureFileInModelTree("/m/a.fbx", ""));
}
