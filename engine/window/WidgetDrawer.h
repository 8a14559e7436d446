#pragma once
// The headless widget tree drawn with Dear ImGui. Every user widget shown in
// the viewport becomes an ImGui window (a canvas root makes one window per
// child, placed by its slot), its children the matching ImGui items; what the
// user does with an item reaches the widget through the widget's own
// operations (a button's Click, a spin box's SetValue, ...), the ones the
// tests drive. Geometry of each drawn widget is cached on it.
//
// Call Draw between ImGui::NewFrame and ImGui::Render.

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Types.h"

class UObject;
class UWidget;
class UUserWidget;

namespace kelvo::window {

class IWidgetTextureSource;

class FWidgetDrawer {
 public:
  // Where images find their textures' pixels; without it images show their tint.
  void SetTextures(IWidgetTextureSource* InTextures) noexcept { Textures = InTextures; }
  // The user-interface scale: slot offsets and sizes and the drawer's own
  // item sizes are given at 1 and drawn this many times bigger (the font
  // and ImGui's style are scaled by whoever owns the ImGui context).
  void SetScale(float InScale) noexcept { Scale = InScale > 0.0f ? InScale : 1.0f; }
  float GetScale() const noexcept { return Scale; }
  // Widgets lowest Z order first, as the viewport lists them.
  void Draw(const std::vector<UObject*>& ViewportWidgets, FVector2D WindowSize);
  // Whether the last Draw handed any input to a widget.
  bool ChangedWidgets() const noexcept { return bChanged; }

 private:
  void DrawTopLevel(UUserWidget& Widget, FVector2D WindowSize, int32 Order);
  void DrawTopLevelItems(UUserWidget& Widget, FVector2D WindowSize, int32 Order);
  void DrawWidget(UWidget& Widget);
  void DrawChildren(UWidget& Panel, bool bSameLine);
  void DrawUserWidget(UUserWidget& Widget);
  void DrawButton(UWidget& Widget);
  void DrawTextInputs(UWidget& Widget);
  void DrawValueInputs(UWidget& Widget);
  void DrawImage(UWidget& Widget);
  void CacheGeometry(UWidget& Widget) const;
  void NoteInteraction();

  IWidgetTextureSource* Textures = nullptr;
  float Scale = 1.0f;
  bool bChanged = false;
  // Whether an item inside the user widget being drawn was hovered, so a click
  // on the item is not also a click on the widget around it.
  bool bInnerHovered = false;
};

// Linear colour to what the screen shows, and back.
FLinearColor LinearToDisplay(const FLinearColor& Linear);
FLinearColor DisplayToLinear(const FLinearColor& Display);

}  // namespace kelvo::window
