#pragma once
// A running hub with a small material library ("Lib:Red", "Lib:Blue"), and a
// subject actor dressed by hand as an import would leave it: two mesh
// components showing their own material instances and a read-only
// "Embedded" colourway that is current but not applied.

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "engine/core/tests/TempDir.h"
#include "engine/json/JsonValue.h"
#include "model/KelvoProceduralMeshComponent.h"
#include "model/SubjectActor.h"
#include "session/tests/KelvoTestEngine.h"

class UMaterialInstanceDynamic;
class UMaterialInterface;
class USectionMaterial;

namespace kelvo::test {

// Its content implements UploadColorways, so that on a "cloud machine" every
// successful write of the colourway file is recorded.
class ATestColorwaySubject : public ASubjectActor {
  KELVO_CLASS(ATestColorwaySubject, ASubjectActor)

 public:
  static void RegisterFunctions(UClass& Class);

  std::vector<FString> Uploads;
  std::vector<UColorway*> Changes;
};

class ColorwayTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A mesh component with one slot per id, each showing a fresh instance of
  // that library material that sets RoughnessFactor to 0.8 (as an import's do).
  UKelvoProceduralMeshComponent* AddMesh(ASubjectActor* Owner, const FString& Name,
                                         std::initializer_list<const char*> MaterialIds);
  // "Embedded" as the importer's finishing pass builds it, appended and current.
  UColorway* MakeEmbedded(ASubjectActor* Owner);
  // A subject of ModelFile with the meshes Body (Red, Blue) and Legs (Red)
  // and its "Embedded" colourway; a second one is a fresh import of the model.
  ATestColorwaySubject* MakeSubject(const FString& ModelFile);

  UMaterialInterface* Slot(const UKelvoProceduralMeshComponent* Mesh, int32 Index) const;
  USectionMaterial* Section(UColorway* Colorway, std::size_t List, std::size_t Index) const;
  // The model's folder, "<temp>/models/", and its colourway file.
  FString ModelFolder() const { return Temp / "models/"; }
  FString ColorwayFile() const { return ModelFolder() + "chair.colorways"; }
  // The colourway file as JSON; null when missing or not JSON.
  TSharedPtr<FJsonObject> ReadFile() const;
  bool WriteFile(const FString& Text) const;
  // How many writes of the file since the last call.
  std::size_t TakeSaves();

  FKelvoTestEngine Engine;
  UKelvoSubsystem* Hub = nullptr;
  FTempDir Temp;
  ATestColorwaySubject* Subject = nullptr;
  UKelvoProceduralMeshComponent* Body = nullptr;
  UKelvoProceduralMeshComponent* Legs = nullptr;
  UColorway* Embedded = nullptr;
};

}  // namespace kelvo::test
