/*
 * Turns assimp meshes and node matrices into the engine's axes and containers by trading Y and Z.
 * The conversions share no state and depend on no call order. Optional mesh arrays that are null
 * come out empty, except normals, which become one zero vector per vertex.
 */
#include "model/assimp/AssimpConversion.h"

#include <assimp/mesh.h>

#include <algorithm>
#include <cmath>

namespace kelvo::assimpimport {

namespace {

FVector Swapped(const aiVector3D& V) { return FVector(V.x, V.z, V.y); }

// Vertex colours travel as 8-bit values, as the glTF importer keeps them.
float Quantised(float Value) {
  // Written as a negated test so that NaN also becomes 0. In the normal path 0.5 gives 127.5,
  // rounds to 128 and returns about 0.502.
  if (!(Value > 0.0f)) return 0.0f;
  return std::round(std::min(Value, 1.0f) * 255.0f) / 255.0f;
}

}  // namespace

FMeshSectionData ConvertMesh(const aiMesh& Mesh, float Scale) {
  FMeshSectionData Out;
  const unsigned NumVertices = Mesh.mVertices ? Mesh.mNumVertices : 0;
  Out.Vertices.reserve(NumVertices);
  for (unsigned I = 0; I < NumVertices; ++I) {
    const aiVector3D& P = Mesh.mVertices[I];
    Out.Vertices.emplace_back(double(P.x * Scale), double(P.z * Scale), double(P.y * Scale));
  }

  if (Mesh.mFaces) {
    Out.Triangles.reserve(std::size_t(Mesh.mNumFaces) * 3);
    for (unsigned F = 0; F < Mesh.mNumFaces; ++F) {
      const aiFace& Face = Mesh.mFaces[F];
      if (Face.mNumIndices != 3 || !Face.mIndices) continue;
      // All three indices are checked before one is pushed, so the list stays a multiple of three.
      if (Face.mIndices[0] >= NumVertices || Face.mIndices[1] >= NumVertices || Face.mIndices[2] >= NumVertices)
        continue;
      for (unsigned K = 0; K < 3; ++K) Out.Triangles.push_back(int32(Face.mIndices[K]));
    }
  }

  if (Mesh.mNormals) {
    Out.Normals.reserve(NumVertices);
    for (unsigned I = 0; I < NumVertices; ++I) Out.Normals.push_back(Swapped(Mesh.mNormals[I]));
  } else {
    Out.Normals.assign(NumVertices, FVector(0, 0, 0));
  }

  if (const aiVector3D* UVs = Mesh.mTextureCoords[0]) {
    Out.UV0.reserve(NumVertices);
    // With a repeating texture, negating V equals flipping it: 0.25 becomes -0.25, which samples
    // the same row as 0.75.
    for (unsigned I = 0; I < NumVertices; ++I) Out.UV0.emplace_back(UVs[I].x, -UVs[I].y);
  }

  if (const aiColor4D* Colors = Mesh.mColors[0]) {
    Out.Colors.reserve(NumVertices);
    for (unsigned I = 0; I < NumVertices; ++I)
      Out.Colors.emplace_back(Quantised(Colors[I].r), Quantised(Colors[I].g), Quantised(Colors[I].b),
                              Quantised(Colors[I].a));
  }

  if (Mesh.mTangents && Mesh.mBitangents) {
    Out.Tangents.reserve(NumVertices);
    for (unsigned I = 0; I < NumVertices; ++I) {
      FProcMeshTangent Tangent;
      Tangent.TangentX = Swapped(Mesh.mTangents[I]);
      Out.Tangents.push_back(Tangent);
    }
  }
  return Out;
}

FTransform ConvertNodeTransform(const float (&RowMajor)[16]) {
  // assimp keeps the translation in the fourth column; the engine's matrices
  // carry it in the fourth row, so the matrix goes over transposed.
  FMatrix Matrix;
  for (int Row = 0; Row < 4; ++Row)
    for (int Column = 0; Column < 4; ++Column) Matrix.M[Column][Row] = RowMajor[Row * 4 + Column];
  const FTransform FromMatrix(Matrix);
  const FQuat& Q = FromMatrix.GetRotation();
  const FVector& T = FromMatrix.GetTranslation();
  const FVector& S = FromMatrix.GetScale3D();
  // Trading two axes mirrors space and so reverses the sense of rotation, hence the negated vector
  // part. A quarter turn about Y, (0, 0.707, 0, 0.707), becomes (0, 0, -0.707, 0.707), a negative
  // quarter turn about Z.
  return FTransform(FQuat(-Q.X, -Q.Z, -Q.Y, Q.W), FVector(T.X, T.Z, T.Y), FVector(S.X, S.Z, S.Y));
}

}  // namespace kelvo::assimpimport
