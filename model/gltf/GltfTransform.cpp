/*
 * Converts glTF positions, directions and node transforms to engine axes and units. A node's
 * matrix is split first, and each part is then overridden by the node's separate value if that is
 * not the default.
 */
#include "model/gltf/GltfTransform.h"

namespace kelvo::gltfimport {

FVector ConvertPosition(float X, float Y, float Z) { return FVector(100.0f * X, 100.0f * Z, 100.0f * Y); }

FVector ConvertDirection(float X, float Y, float Z) { return FVector(X, Z, Y); }

FTransform ConvertNodeTransform(const gltf::FNode& Node) {
  // glTF's column-major numbers in stored order are the engine's row-vector
  // matrix: elements 12, 13 and 14 land in the translation row.
  FMatrix Matrix;
  for (int I = 0; I < 16; ++I) Matrix.M[I / 4][I % 4] = Node.Matrix[std::size_t(I)];
  const FTransform FromMatrix(Matrix);

  const FQuat& Q = FromMatrix.GetRotation();
  const FVector& T = FromMatrix.GetTranslation();
  const FVector& S = FromMatrix.GetScale3D();
  // Swapping two axes mirrors space, which reverses the sense of a rotation: the axis gets Y and Z
  // exchanged and the vector part is negated.
  FQuat Rotation(-Q.X, -Q.Z, -Q.Y, Q.W);
  FVector Translation(100.0 * T.X, 100.0 * T.Z, 100.0 * T.Y);
  // Scale factors follow their axes but take no sign change and no factor of 100.
  FVector Scale(S.X, S.Z, S.Y);

  const auto& NT = Node.Translation;
  if (NT[0] != 0 || NT[1] != 0 || NT[2] != 0) {
    Translation = ConvertPosition(float(NT[0]), float(NT[1]), float(NT[2]));
  }
  const auto& NR = Node.Rotation;
  if (NR[0] != 0 || NR[1] != 0 || NR[2] != 0 || NR[3] != 1) {
    // The same mapping as for the matrix with all four signs flipped; a quaternion and its
    // negation describe the same rotation.
    Rotation = FQuat(NR[0], NR[2], NR[1], -NR[3]);
  }
  const auto& NS = Node.Scale;
  if (NS[0] != 1 || NS[1] != 1 || NS[2] != 1) {
    Scale = FVector(NS[0], NS[2], NS[1]);
  }
  return FTransform(Rotation, Translation, Scale);
}

}  // namespace kelvo::gltfimport
