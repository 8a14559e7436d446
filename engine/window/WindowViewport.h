#pragma once
// What the window asks of whoever draws the game's views and takes the mouse
// over them: the window knows pixels and events, not the game.

#include <vector>

#include "engine/core/IntPoint.h"
#include "engine/core/String.h"
#include "engine/core/Math.h"
#include "engine/window/SdlWindow.h"

namespace kelvo::window {

enum class EViewportMouseAction : uint8 { Down, Up, Move, Wheel };
enum class EViewportMouseButton : uint8 { None, Left, Middle, Right };

struct FViewportMouseEvent {
  EViewportMouseAction Action = EViewportMouseAction::Move;
  EViewportMouseButton Button = EViewportMouseButton::None;
  FVector2D Position{0, 0};  // window pixels
  FVector2D Delta{0, 0};     // since the last move
  float Wheel = 0.0f;        // notches, positive away from the user
  bool bLeftDown = false, bMiddleDown = false, bRightDown = false;
  bool bShift = false;
};

// A caption drawn at the top left corner of a view, under the widgets.
struct FViewLabel {
  FString Text;
  FIntPoint Corner{0, 0};  // window pixels
};

class IWindowViewport {
 public:
  virtual ~IWindowViewport() = default;
  // One drawing pass of the views into Picture, Size pixels: a new picture
  // when the scene or the camera changed, one more anti-aliasing sample when
  // the picture rests. False when Picture stayed as it was: nothing changed
  // and every sample is in.
  virtual bool DrawPass(FIntPoint Size, FWindowPixels& Picture) = 0;
  // The mouse over the views (not over a widget).
  virtual void HandleMouse(const FViewportMouseEvent& Event) = 0;
  // What each view shows, for a window Size pixels big.
  virtual std::vector<FViewLabel> GetViewLabels(FIntPoint Size) const {
    (void)Size;
    return {};
  }
};

}  // namespace kelvo::window
