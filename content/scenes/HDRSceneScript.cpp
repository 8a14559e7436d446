/*
 * Keeps the scene's backdrops in step with the hub's current HDR row, and saves and loads that
 * row's settings. BeginPlay applies the current row and then listens for changes until EndPlay,
 * with both paths ending in ApplyHdrRow. Save reads the row from the hub, not from the backdrops.
 */
#include "content/scenes/HDRSceneScript.h"

#include "content/scenes/SceneVolumes.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/World.h"
#include "engine/components/HDRIBackdrop.h"
#include "render/pipeline/HdrBackdrop.h"
#include "session/KelvoSubsystem.h"
#include "session/Serializer.h"

KELVO_IMPLEMENT_CLASS(ABP_HDRScene, "BP_HDRScene_C", "/SceneHDR/Maps/BP_HDRScene")

void ABP_HDRScene::RegisterFunctions(UClass& Class) {
  // These names are how the events are looked up on the class, so they must stay as they are even
  // if the methods are renamed.
  Class.AddMemberFunction("Save", &ABP_HDRScene::Save);
  Class.AddMemberFunction("Load", &ABP_HDRScene::Load);
  Class.AddMemberFunction("GetMinAndMaxVolumes", &ABP_HDRScene::GetMinAndMaxVolumes);
}

UKelvoSubsystem* ABP_HDRScene::GetHub() const {
  UWorld* World = GetWorld();
  UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
  return GameInstance ? GameInstance->GetSubsystem<UKelvoSubsystem>() : nullptr;
}

void ABP_HDRScene::BeginPlay() {
  Super::BeginPlay();
  UKelvoSubsystem* Hub = GetHub();
  if (!Hub) return;
  FHdrRow Row;
  // The delegate reports only later changes, so a row that is already current has to be applied
  // here.
  if (Hub->GetCurrentHdrRow(Row)) ApplyHdrRow(Row);
  Hub->OnCurrentHdrChanged.AddWeakLambda(this, [this](FName, const FHdrRow& Changed) { ApplyHdrRow(Changed); });
}

void ABP_HDRScene::EndPlay(EEndPlayReason EndPlayReason) {
  if (UKelvoSubsystem* Hub = GetHub()) Hub->OnCurrentHdrChanged.RemoveAll(this);
  Super::EndPlay(EndPlayReason);
}

void ABP_HDRScene::ApplyHdrRow(const FHdrRow& Row) {
  const ULevel* Level = GetLevel();
  if (!Level) return;
  for (AActor* Actor : Level->GetActors()) {
    auto* Backdrop = Cast<AHDRIBackdrop>(Actor);
    if (!IsValid(Backdrop)) continue;
    // The row is applied to a render-side copy by the shared function. Only the shape and
    // projection height are copied back to the actor; the shadow flag comes from this script, not
    // from the row.
    kelvo::renderer::FRenderBackdrop Projection = Backdrop->ToRenderBackdrop();
    kelvo::render::ApplyHdrRow(Row, Projection);
    Backdrop->Shape = Projection.Shape;
    Backdrop->ProjectionHeight = Projection.ProjectionHeight;
    Backdrop->bShadowInAlphaMask = bShadowInAlphaMask;
  }
}

bool ABP_HDRScene::Save(USerializer* Serializer) {
  UKelvoSubsystem* Hub = GetHub();
  FHdrRow Row;
  // With no serializer, hub or current row, nothing is written and the caller gets false.
  if (!Serializer || !Hub || !Hub->GetCurrentHdrRow(Row)) return false;
  WriteToSerializer(Serializer, Hub->GetCurrentHdrRowID().ToString(), Row.Intensity, Row.Height, Row.Rotation);
  return true;
}

bool ABP_HDRScene::Load(const USerializer* Serializer) {
  LoadFromSerializer(Serializer);
  // The result tells only whether a serializer was given, not whether it held any HDR settings.
  return Serializer != nullptr;
}

void ABP_HDRScene::GetMinAndMaxVolumes(AVolume*& MinVolume, AVolume*& MaxVolume) {
  kelvo::content::FindSceneVolumes(*this, MinVolume, MaxVolume);
}
