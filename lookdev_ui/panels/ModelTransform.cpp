/*
 * Lets content set a component's relative rotation exactly, without sweep, hit result or teleport,
 * so a roll of -400 stays -400 and is not wrapped.
 */
#include "lookdev_ui/panels/ModelTransform.h"

#include "engine/framework/SceneComponent.h"

KELVO_IMPLEMENT_CLASS(UModelTransform, "ModelTransform", "/Script/KELVO")

void UModelTransform::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("SetCompRelativeRotationExact", &UModelTransform::SetCompRelativeRotationExact);
}

void UModelTransform::SetCompRelativeRotationExact(USceneComponent* InComponent, FRotator NewRotation) {
  if (InComponent) InComponent->SetRelativeRotationExact(NewRotation, false, nullptr, ETeleportType::None);
}
