// The hub's camera fitting, accurate actor bounds and the relay of the bound
// (rubber-band) zoom gesture.

#include <cmath>

#include "engine/framework/Actor.h"
#include "engine/framework/CameraComponent.h"
#include "engine/framework/CineCameraComponent.h"
#include "engine/framework/LevelScriptActor.h"
#include "engine/framework/LevelStreaming.h"
#include "session/KelvoSubsystem.h"
#include "session/camera/ActorBounds.h"
#include "session/camera/ActorFraming.h"
#include "session/camera/CameraFitter.h"

void UKelvoSubsystem::RegisterCameraFitFunctions(UClass& Class) {
  Class.AddMemberFunction("GetAccurateActorBounds", &UKelvoSubsystem::GetAccurateActorBounds);
  Class.AddMemberFunction("GetCameraPositionToFitActor", &UKelvoSubsystem::GetCameraPositionToFitActor);
  Class.AddMemberFunction("PositionCameraToFitActor", &UKelvoSubsystem::PositionCameraToFitActor);
  Class.AddMemberFunction("GetSceneLevelZoomFitActors", &UKelvoSubsystem::GetSceneLevelZoomFitActors);
  Class.AddMemberFunction("StartBoundZoom", &UKelvoSubsystem::StartBoundZoom);
  Class.AddMemberFunction("UpdateBoundZoom", &UKelvoSubsystem::UpdateBoundZoom);
  Class.AddMemberFunction("EndBoundZoom", &UKelvoSubsystem::EndBoundZoom);
  Class.AddFunction<float(UObject*, float)>("UnwindDegrees",
                                            [](UObject*, float Degrees) { return UnwindDegrees(Degrees); });
}

FBox UKelvoSubsystem::GetAccurateActorBounds(AActor* Actor, const std::vector<FString>& OnlyTheseComponents,
                                             bool bIncludePivot) const {
  return kelvo::camera::MeasureActorBounds(Actor, OnlyTheseComponents, bIncludePivot);
}

bool UKelvoSubsystem::GetCameraPositionToFitActor(const std::vector<AActor*>& Actors, bool bIncludePivot,
                                                  FVector CameraDir, float HorizontalFieldOfView, float AspectRatio,
                                                  FVector& OutCameraPos, FVector& OutTargetPos,
                                                  const std::vector<FString>& OnlyTheseComponents,
                                                  float Padding) const {
  if (Actors.empty()) return false;
  const kelvo::camera::FFramingView View{CameraDir, HorizontalFieldOfView, AspectRatio};
  const kelvo::camera::FFramingOptions Options{OnlyTheseComponents, bIncludePivot, Padding};
  float Distance = 0;
  if (!kelvo::camera::FrameActors(Actors, View, Options, OutTargetPos, Distance)) return false;
  OutCameraPos = OutTargetPos - CameraDir * Distance;
  return true;
}

bool UKelvoSubsystem::PositionCameraToFitActor(UCameraComponent* Camera, AActor* Actor,
                                               const std::vector<FString>& OnlyTheseComponents, float Padding,
                                               float AspectRatio) const {
  if (!::IsValid(Camera) || !::IsValid(Actor)) return false;
  Camera->UpdateComponentToWorld();
  const FVector Forward = Camera->GetForwardVector();
  const kelvo::camera::FFramingView View{Forward, Camera->FieldOfView,
                                         AspectRatio == 0.0f ? Camera->AspectRatio : AspectRatio};
  const kelvo::camera::FFramingOptions Options{OnlyTheseComponents, false, Padding};
  AActor* const Actors[] = {Actor};
  FVector Target;
  float Distance = 0;
  if (!kelvo::camera::FrameActors(Actors, View, Options, Target, Distance)) return false;

  Camera->SetWorldLocation(Target - Forward * Distance, false, nullptr, ETeleportType::None);
  if (UCineCameraComponent* Cine = Cast<UCineCameraComponent>(Camera))
    Cine->FocusSettings.ManualFocusDistance = Distance;
  return true;
}

std::vector<AActor*> UKelvoSubsystem::GetSceneLevelZoomFitActors() const {
  // Nothing to frame until a scene level has loaded with its script.
  if (!::IsValid(CurrentSceneLevel)) return {};
  ALevelScriptActor* Script = CurrentSceneLevel->GetLevelScriptActor();
  if (!::IsValid(Script)) return {};
  // A script without the event answers nothing.
  return Script->CallFunctionByName<std::vector<AActor*>()>("GetZoomFitActors").value_or(std::vector<AActor*>{});
}

void UKelvoSubsystem::StartBoundZoom(FVector2D Pos) {
  BoundZoomStartPos = Pos;
  OnBoundZoom.Broadcast(Pos, Pos, false);
}

void UKelvoSubsystem::UpdateBoundZoom(FVector2D Pos) { OnBoundZoom.Broadcast(BoundZoomStartPos, Pos, false); }

void UKelvoSubsystem::EndBoundZoom(FVector2D Pos) { OnBoundZoom.Broadcast(BoundZoomStartPos, Pos, true); }

float UKelvoSubsystem::UnwindDegrees(float Degrees) {
  // Infinity and NaN have no angle to unwind: they come back as they are.
  if (!std::isfinite(Degrees)) return Degrees;
  // fmod is exact and bounded, where stepping by 360 would never end for
  // values too large for the step to change them. Whole turns keep their
  // sign at the edge: 540 unwinds to 180, -540 to -180.
  float Unwound = std::fmod(Degrees, 360.0f);
  if (Unwound > 180.0f) Unwound -= 360.0f;
  if (Unwound < -180.0f) Unwound += 360.0f;
  return Unwound;
}
