#pragma once
// A model that opens comes into the free view whole: the pawn keeps the
// direction it looks in and steps to where the model fills the view and is
// centred, the way a render job's automatic framing places its camera. The
// fixed views of the four-view layout follow the model by themselves.

#include <optional>
#include <vector>

#include "engine/framework/ActorComponent.h"
#include "engine/core/String.h"

class ASubjectActor;
class UKelvoSubsystem;

namespace kelvo::content {

// The camera values (in the order of ECameraCurve) with the target moved to
// the centre of the subject and the distance at which it is whole in a view
// AspectRatio wide over high, seen along the values' yaw and pitch; the other
// values as given. None when the subject cannot be fitted (no visible vertex).
std::optional<std::vector<float>> FramedCameraValues(const UKelvoSubsystem& Hub, ASubjectActor& Subject,
                                                     const std::vector<float>& Values, float HorizontalFieldOfView,
                                                     float AspectRatio);

}  // namespace kelvo::content

// On the pawn: frames the model each time one has been opened (another file
// than the one framed last), on the frame after the hub announced it, so that
// a camera preset applied with the import keeps its direction but not its
// distance. A model reloaded because its file changed keeps the camera.
class UPawnOpenFramingComponent : public UActorComponent {
  KELVO_CLASS(UPawnOpenFramingComponent, UActorComponent)

 public:
  UPawnOpenFramingComponent();
  void BeginPlay() override;
  void EndPlay(EEndPlayReason Reason) override;
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

 private:
  void OnSubjectChanged(ASubjectActor* Subject);
  TWeakObjectPtr<UKelvoSubsystem> BoundHub;
  TWeakObjectPtr<ASubjectActor> Pending;
  FString FramedModel;
};
