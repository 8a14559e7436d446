#pragma once
// Input modes a player controller can be put in. The stand-in has no input
// devices: the controller records the mode so that callers and tests can read it.

#include <variant>

#include "engine/core/Types.h"
#include "engine/object/WeakObjectPtr.h"

enum class EMouseLockMode : uint8 { DoNotLock, LockOnCapture, LockAlways, LockInFullscreen };

// Input goes to the widgets only.
struct FInputModeUIOnly {
  TWeakObjectPtr<UObject> WidgetToFocus;
  EMouseLockMode MouseLockMode = EMouseLockMode::LockInFullscreen;

  FInputModeUIOnly& SetWidgetToFocus(UObject* widget) {
    WidgetToFocus = widget;
    return *this;
  }
  FInputModeUIOnly& SetLockMouseToViewportBehavior(EMouseLockMode mode) {
    MouseLockMode = mode;
    return *this;
  }
};

// Input goes to the player controller only.
struct FInputModeGameOnly {
  bool bConsumeCaptureMouseDown = true;

  FInputModeGameOnly& SetConsumeCaptureMouseDown(bool bConsume) {
    bConsumeCaptureMouseDown = bConsume;
    return *this;
  }
};

// The widgets first, then the player controller.
struct FInputModeGameAndUI {
  TWeakObjectPtr<UObject> WidgetToFocus;
  EMouseLockMode MouseLockMode = EMouseLockMode::DoNotLock;
  bool bHideCursorDuringCapture = true;

  FInputModeGameAndUI& SetWidgetToFocus(UObject* widget) {
    WidgetToFocus = widget;
    return *this;
  }
  FInputModeGameAndUI& SetLockMouseToViewportBehavior(EMouseLockMode mode) {
    MouseLockMode = mode;
    return *this;
  }
  FInputModeGameAndUI& SetHideCursorDuringCapture(bool bHide) {
    bHideCursorDuringCapture = bHide;
    return *this;
  }
};

using FInputModeData = std::variant<FInputModeGameOnly, FInputModeUIOnly, FInputModeGameAndUI>;
