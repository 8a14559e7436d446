/*
 * Turns the parsed JSON of a mesh asset into vertex and index arrays. Both lists are built in
 * locals and moved into the members at the end, so a refused asset leaves the mesh as it was.
 * Points are read first because each index is checked against their count.
 */
#include "engine/components/StaticMesh.h"

#include <cmath>

KELVO_IMPLEMENT_CLASS(UStaticMesh, "StaticMesh", "/Script/Engine")

bool UStaticMesh::LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) {
  (void)Context;
  const std::vector<TSharedPtr<FJsonValue>>* Points = nullptr;
  const std::vector<TSharedPtr<FJsonValue>>* Indices = nullptr;
  if (!Json.TryGetArrayField("Vertices", Points) || !Json.TryGetArrayField("Triangles", Indices)) return false;
  std::vector<FVector> NewVertices;
  for (const TSharedPtr<FJsonValue>& Point : *Points) {
    const std::vector<TSharedPtr<FJsonValue>>* Xyz = nullptr;
    if (!Point || !Point->TryGetArray(Xyz) || Xyz->size() != 3) return false;
    double C[3] = {};
    for (std::size_t I = 0; I < 3; ++I)
      if (!(*Xyz)[I] || !(*Xyz)[I]->TryGetNumber(C[I]) || !std::isfinite(C[I])) return false;
    NewVertices.emplace_back(C[0], C[1], C[2]);
  }
  // Zero is a multiple of three, so an empty triangle list is accepted.
  if (Indices->size() % 3 != 0) return false;
  std::vector<int32> NewTriangles;
  for (const TSharedPtr<FJsonValue>& Index : *Indices) {
    double Value = 0;
    // With three vertices, 0, 1 and 2 pass while 3, -1 and 1.5 are refused.
    if (!Index || !Index->TryGetNumber(Value) || Value < 0 || Value >= static_cast<double>(NewVertices.size()) ||
        Value != std::floor(Value))
      return false;
    NewTriangles.push_back(static_cast<int32>(Value));
  }
  Vertices = std::move(NewVertices);
  Triangles = std::move(NewTriangles);
  return true;
}
