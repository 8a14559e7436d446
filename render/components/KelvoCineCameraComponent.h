#pragma once
// UKelvoCineCameraComponent: a cine camera whose focus can be seen. While
// bDebugFocusPlaneVisible is set, a large translucent tinted plane stands
// across the view at the current focus distance and follows the camera every
// tick; clearing the flag removes it.

#include "engine/core/Math.h"
#include "engine/framework/CineCameraComponent.h"

class UMaterial;
class UMaterialInstanceDynamic;
class UStaticMesh;
class UStaticMeshComponent;

class UKelvoCineCameraComponent : public UCineCameraComponent {
  KELVO_CLASS(UKelvoCineCameraComponent, UCineCameraComponent)

 public:
  static constexpr const char* FocusPlaneMaterialPath =
      "/Game/Materials/M_SimpleUnlitTranslucent.M_SimpleUnlitTranslucent";
  static constexpr const char* FocusPlaneMeshPath = "/Game/Materials/S_1_Unit_Plane.S_1_Unit_Plane";

  static void RegisterFunctions(UClass& Class);

  UKelvoCineCameraComponent();
  ~UKelvoCineCameraComponent() override;

  UStaticMeshComponent* KelvoDebugFocusPlaneComponent = nullptr;
  bool bDebugFocusPlaneVisible = false;
  UMaterial* FocusPlaneMaterial = nullptr;
  UMaterialInstanceDynamic* KelvoDebugFocusPlaneMID = nullptr;
  UStaticMesh* KelvoFocusPlaneVisualizationMesh = nullptr;
  // Taken when the plane is made: a later change shows on the next plane.
  FLinearColor FocusPlaneColor = FLinearColor(1.0f, 0.0f, 0.0f, 0.2f);

  // Clears the flag and removes the plane when there is one.
  void DestroyKelvoDebugFocusPlane();

  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

 private:
  void CreateDebugFocusPlane();
  void UpdateDebugFocusPlane();
};
