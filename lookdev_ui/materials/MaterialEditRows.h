#pragma once
// The parameter rows of UMaterialEdit as tables: which members, widgets and
// handlers belong to each parameter. Private to the editor's sources.

#include "lookdev_ui/materials/MaterialEdit.h"

// What every parameter has, whatever its kind: presence, difference, its row
// widget and its reset button with the handler bound there.
struct UMaterialEdit::FParamState {
  bool& bActive;
  bool& bDiff;
  UWidget* Box;
  UButton* Reset;
  FClickHandler ResetHandler;
};

struct UMaterialEdit::FScalarRow {
  FName& ParamName;
  float& Cached;
  bool& bActive;
  bool& bDiff;
  float& Default;
  UWidget* Box;
  USpinBox* Spin;
  UButton* Reset;
  FValueHandler ChangedHandler;
  FClickHandler ResetHandler;

  FParamState State() const { return {bActive, bDiff, Box, Reset, ResetHandler}; }
};

struct UMaterialEdit::FColorRow {
  FName& ParamName;
  FLinearColor& Cached;
  bool& bActive;
  bool& bDiff;
  FLinearColor& Default;
  UWidget* Box;
  // The swatch button; null for the UV transform.
  UButton* Button;
  UButton* Reset;
  FClickHandler ClickHandler;
  FClickHandler ResetHandler;

  FParamState State() const { return {bActive, bDiff, Box, Reset, ResetHandler}; }
};

struct UMaterialEdit::FTextureRow {
  FName& ParamName;
  UTexture2D*& Cached;
  bool& bActive;
  bool& bDiff;
  UTexture2D*& Default;
  UWidget* Box;
  UButton* MapButton;
  UButton* Reset;
  UImage* Preview;
  UTextBlock* NameText;
  FClickHandler ChangeHandler;
  FClickHandler ResetHandler;

  FParamState State() const { return {bActive, bDiff, Box, Reset, ResetHandler}; }
};
