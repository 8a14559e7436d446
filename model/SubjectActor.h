#pragma once
// ASubjectActor: the one actor that holds the loaded model: the components an
// import creates (below OrientComp), the texture cache, the measured bounds
// and import placement, and the colourways. ImportScene loads or reloads a
// model file and then watches its folder, so a saved model reimports and a
// saved texture refills in place; the actor's Tick drives all directory
// watching of the program.

#include <utility>
#include <vector>

#include "desktop/DirectoryWatchService.h"
#include "engine/core/Map.h"
#include "engine/core/Math.h"
#include "engine/core/String.h"
#include "engine/core/Transform.h"
#include "engine/delegates/Delegates.h"
#include "engine/framework/Actor.h"
#include "model/colorways/Colorway.h"
#include "session/services/KelvoSubject.h"
#include "session/materials/MaterialDefaults.h"
#include "session/services/SubjectMaterials.h"

class ULevelStreaming;
class UTexture2D;

using FOnSmartOriginChanged = TDynamicMulticastDelegate<bool>;

class ASubjectActor : public AActor, public IKelvoSubject, public ISubjectMaterials {
  KELVO_CLASS(ASubjectActor, AActor)

 public:
  ASubjectActor();
  ~ASubjectActor() override;
  static void RegisterFunctions(UClass& Class);

  void EndPlay(EEndPlayReason EndPlayReason) override;
  void Tick(float DeltaSeconds) override;

  // ---- import (content-callable)
  // Loads FileName (a dialog asks when it is empty); bReimport keeps the
  // transform and the texture cache. Returns the file name, or empty when
  // none was chosen; nothing changes for a file that does not exist.
  FString ImportScene(FString FileName, bool bReimport) override;
  // Removes the model; keeps the file name, the watch and the transform.
  void Clear(bool bResetTextures);
  FString GetModelFileName() const override { return ModelFileName; }
  // Whether any mesh section of the model has a triangle.
  bool HasMeshSections() const;
  // Empty on a cloud machine or when the user cancels.
  FString GetModelOpenFileName(FString DefaultFileName);
  // The open dialog's filter over every importer's extensions.
  FString GetSupportedExtensions();
  bool IsLoading() const { return false; }
  USceneComponent* GetTurntableComponent() const { return TurntableComp; }
  USceneComponent* GetOrientComponent() const { return OrientComp; }
  FVector GetImportOffset() const { return ImportOffset; }
  FVector GetImportScale() const { return ImportScale; }
  FVector GetLocOffsetFromOrigin() const { return LocOffsetFromOrigin; }
  bool GetIsSmartOrigin() const override { return bSmartOrigin; }
  ASubjectActor* AsSubjectActor() override { return this; }
  void SetRunningCloudMachine(bool bInRunningCloudMachine) override { bRunningCloudMachine = bInRunningCloudMachine; }
  // Without the rotator normalisation; nothing for null.
  void SetCompRelativeRotationExact(USceneComponent* InComponent, FRotator NewRotation);

  // ---- bounds and placement (content-callable)
  // Bounds placed by the actor's location and scale (rotation ignored), cached.
  FBox GetWorldBounds();
  FVector BoundsToWorld(FVector PercentOfBounds);
  FVector WorldToBounds(FVector WorldLocation);
  // Centres the model on its own box (true) or puts it back where it was imported.
  void PositionModel(bool bSubjectOrigin);
  // Uniform actor scale about the model's origin point.
  void ScaleModel(float NewScale);
  // The box's corners scaled and moved by the actor (no rotation).
  FBox BoxToWorld(const FBox& Box) const;

  // ---- not reflected
  // What the look-dev interface reads of the subject.
  AActor* GetSubjectActor() override { return this; }
  FString GetSubjectModelFileName() const override { return ModelFileName; }
  std::vector<FSubjectMaterialSlot> GetSubjectMaterialSlots() const override;
  // Scales and moves a fresh import into the scene's minimum and maximum volumes.
  void FitToSceneVolumes(ULevelStreaming* SceneLevel);
  // The watch callback of the model's folder.
  void OnModelFolderChanged(const std::vector<FDirectoryChange>& Changes);

  // The default box of a model without measurable bounds.
  static FBox DefaultBounds() { return FBox(FVector(-100, -100, 0), FVector(100, 100, 200)); }

  // Colourways
  static void RegisterColorwayFunctions(UClass& Class);
  UColorway* FindColorway(FString Name) const;
  UColorway* DuplicateColorway(const UColorway* SourceColorway);
  void RenameColorway(UColorway* Colorway, FString Name);
  void DeleteColorway(UColorway* Colorway);
  void SetCurrentColorway(UColorway* Colorway, bool bSave);
  const std::vector<UColorway*>& GetColorways() const { return Colorways; }
  UColorway* GetCurrentColorway() const { return CurrentColorway; }
  // The model's path with the extension "colorways"; empty without a model.
  FString GetColorwayFileName() const;
  bool LoadColorways();
  bool SaveColorways();
  // End of Colourways

  // ---- members
  FBox Bounds = DefaultBounds();
  TMap<FString, UTexture2D*> ImagePathToTextureMap;
  bool bRunningCloudMachine = false;
  std::vector<UColorway*> Colorways;
  UColorway* CurrentColorway = nullptr;
  FOnColorwayChanged OnColorwayChanged;
  FOnSmartOriginChanged OnSmartOriginChanged;
  // Files besides the model that the last import read (buffers, material libraries).
  std::vector<FString> ExtraModelLoadFiles;

 protected:
  USceneComponent* TurntableComp = nullptr;
  USceneComponent* OrientComp = nullptr;
  bool bSmartOrigin = false;
  FVector ImportOffset;
  FVector ImportScale = FVector::OneVector();
  FVector LocOffsetFromOrigin;

 public:
  FString ModelFileName;
  FTransform CachedBoundsTransform;
  FBox CachedWorldBounds;
  DirectoryWatchService* DirectoryWatcher = nullptr;
  FString WatchedFolder;
  FDelegateHandle WatchHandle;

 private:
  void WatchModelFolder();
  void StopWatching();
  void MeasureBounds(bool bIncludePivot);
  void InvalidateBoundsCache();

  // Write time and size of the model file when it was last read, so the
  // several events of one save reimport once.
  std::pair<int64, int64> ModelFileStamp{0, -1};
};
