/*
 * Shows where the camera is focused by standing a tinted plane there. The tick drives it: after
 * the base tick, UpdateDebugFocusPlane compares the flag with whether a plane exists, then makes,
 * moves or destroys the plane to match. Setting the flag therefore does nothing until the next
 * tick. KelvoDebugFocusPlaneComponent doubles as the state, null meaning that there is no plane.
 */
#include "render/components/KelvoCineCameraComponent.h"

#include "engine/components/StaticMesh.h"
#include "engine/components/StaticMeshComponent.h"
#include "engine/framework/Actor.h"
#include "engine/framework/AssetLoading.h"
#include "engine/image/Material.h"

KELVO_IMPLEMENT_CLASS(UKelvoCineCameraComponent, "KelvoCineCameraComponent", "/Script/KELVO")

namespace {

// Wide enough to cross any view of the studio.
const FVector FocusPlaneScale(10000.0, 10000.0, 1.0);

}  // namespace

void UKelvoCineCameraComponent::RegisterFunctions(UClass& Class) {
  // CallFunctionByName finds the function by this string, so it must stay in step with its
  // callers.
  Class.AddMemberFunction("DestroyKelvoDebugFocusPlane", &UKelvoCineCameraComponent::DestroyKelvoDebugFocusPlane);
}

UKelvoCineCameraComponent::UKelvoCineCameraComponent() {
  // Looked up once for the process; every camera shares them.
  static const ConstructorHelpers::FObjectFinder<UMaterial> MaterialFinder(FocusPlaneMaterialPath);
  static const ConstructorHelpers::FObjectFinder<UStaticMesh> MeshFinder(FocusPlaneMeshPath);
  FocusPlaneMaterial = MaterialFinder.Object;
  KelvoFocusPlaneVisualizationMesh = MeshFinder.Object;
}

UKelvoCineCameraComponent::~UKelvoCineCameraComponent() = default;

void UKelvoCineCameraComponent::CreateDebugFocusPlane() {
  AActor* Owner = GetOwner();
  // The plane is created inside the owning actor, so without one there is nowhere to put it. The
  // second test keeps a repeated call from losing track of a plane already made.
  if (!Owner || KelvoDebugFocusPlaneComponent) return;
  auto* Plane = NewObject<UStaticMeshComponent>(Owner);
  KelvoDebugFocusPlaneComponent = Plane;
  Plane->SetupAttachment(this);
  Plane->SetStaticMesh(KelvoFocusPlaneVisualizationMesh);
  Plane->SetCollisionProfileName(FName("NoCollision"), true);
  Plane->bHiddenInGame = false;
  Plane->CastShadow = false;
  Plane->bSelectable = false;
  Plane->CreationMethod = CreationMethod;
  Plane->SetRelativeScale3D(FocusPlaneScale);
  // Pitch 90 turns the plane's local Z onto the view axis, so the two sides scaled by 10000 lie
  // across the view.
  Plane->SetRelativeRotation(FRotator(90.0, 0.0, 0.0));
  Plane->RegisterComponentWithWorld(GetWorld());
  KelvoDebugFocusPlaneMID = Plane->CreateDynamicMaterialInstance(0, FocusPlaneMaterial);
  if (KelvoDebugFocusPlaneMID) KelvoDebugFocusPlaneMID->SetVectorParameterValue(FName("Color"), FocusPlaneColor);
}

void UKelvoCineCameraComponent::DestroyKelvoDebugFocusPlane() {
  // Cleared before the early return: left set, the flag would make the next tick build a plane
  // again.
  bDebugFocusPlaneVisible = false;
  if (!KelvoDebugFocusPlaneComponent) return;
  KelvoDebugFocusPlaneComponent->SetVisibility(false, true);
  KelvoDebugFocusPlaneComponent->DestroyComponent();
  // A pointer left behind would stop CreateDebugFocusPlane from ever making another plane.
  KelvoDebugFocusPlaneComponent = nullptr;
  KelvoDebugFocusPlaneMID = nullptr;
}

void UKelvoCineCameraComponent::UpdateDebugFocusPlane() {
  if (bDebugFocusPlaneVisible) {
    if (!KelvoDebugFocusPlaneComponent) CreateDebugFocusPlane();
    // Tested again because creation gives up without an owner.
    if (KelvoDebugFocusPlaneComponent)
      KelvoDebugFocusPlaneComponent->SetWorldLocation(GetComponentLocation() +
                                                      GetForwardVector() * static_cast<double>(CurrentFocusDistance));
  } else if (KelvoDebugFocusPlaneComponent) {
    DestroyKelvoDebugFocusPlane();
  }
}

void UKelvoCineCameraComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                              FActorComponentTickFunction* ThisTickFunction) {
  // The base tick works out this frame's focus distance first, so the plane
  // stands where the focus is now rather than a frame behind.
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  UpdateDebugFocusPlane();
}
