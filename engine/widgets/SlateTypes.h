#pragma once
// The small value types widgets pass around: texts, colours, fonts, brushes,
// alignment, geometry, pointer events and replies.

#include <optional>

#include "engine/core/Math.h"
#include "engine/core/Name.h"
#include "engine/core/String.h"
#include "engine/core/Types.h"

class UObject;
class UTexture2D;

enum class EHorizontalAlignment : uint8 { HAlign_Fill, HAlign_Left, HAlign_Center, HAlign_Right };
enum class EVerticalAlignment : uint8 { VAlign_Fill, VAlign_Top, VAlign_Center, VAlign_Bottom };
enum class EMouseCursor : uint8 { None, Default, TextEditBeam, Hand, GrabHand, Crosshairs };

// A colour that is either given or taken from the widget's foreground.
struct FSlateColor {
  FSlateColor() = default;
  FSlateColor(const FLinearColor& InColor) : SpecifiedColor(InColor), bUseForeground(false) {}  // NOLINT
  static FSlateColor UseForeground() { return FSlateColor(); }
  bool IsColorSpecified() const noexcept { return !bUseForeground; }
  const FLinearColor& GetSpecifiedColor() const noexcept { return SpecifiedColor; }

  FLinearColor SpecifiedColor{1, 1, 1, 1};
  bool bUseForeground = true;
};

struct FSlateFontInfo {
  FString TypefaceFontName = "Regular";
  int32 Size = 24;
  int32 OutlineSize = 0;
  float LetterSpacing = 0;
};

// What an image draws: an object (normally a texture) at a size, tinted.
struct FSlateBrush {
  UObject* GetResourceObject() const noexcept { return ResourceObject; }
  void SetResourceObject(UObject* InObject) noexcept { ResourceObject = InObject; }

  UObject* ResourceObject = nullptr;
  FVector2D ImageSize{32, 32};
  FLinearColor TintColor{1, 1, 1, 1};
};

struct FMargin {
  FMargin() = default;
  explicit FMargin(float Uniform) : Left(Uniform), Top(Uniform), Right(Uniform), Bottom(Uniform) {}
  bool operator==(const FMargin&) const = default;
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
};

enum class ESlateSizeRule : uint8 { Automatic, Fill };
struct FSlateChildSize {
  bool operator==(const FSlateChildSize&) const = default;
  float Value = 1.0f;
  ESlateSizeRule SizeRule = ESlateSizeRule::Fill;
};

struct FAnchors {
  FAnchors() = default;
  FAnchors(double X, double Y) : Minimum(X, Y), Maximum(X, Y) {}
  FAnchors(double MinX, double MinY, double MaxX, double MaxY) : Minimum(MinX, MinY), Maximum(MaxX, MaxY) {}
  FVector2D Minimum{0, 0};
  FVector2D Maximum{0, 0};
};

// Where a widget was laid out: its top left corner in screen space, its size
// in its own space and the scale between the two.
struct FGeometry {
  FVector2D AbsoluteToLocal(const FVector2D& Absolute) const {
    const double S = Scale != 0 ? Scale : 1.0;
    return FVector2D((Absolute.X - AbsolutePosition.X) / S, (Absolute.Y - AbsolutePosition.Y) / S);
  }
  FVector2D LocalToAbsolute(const FVector2D& Local) const {
    return FVector2D(AbsolutePosition.X + Local.X * Scale, AbsolutePosition.Y + Local.Y * Scale);
  }
  const FVector2D& GetLocalSize() const noexcept { return LocalSize; }

  FVector2D AbsolutePosition{0, 0};
  FVector2D LocalSize{0, 0};
  double Scale = 1.0;
};

struct FPointerEvent {
  const FVector2D& GetScreenSpacePosition() const noexcept { return ScreenSpacePosition; }
  FVector2D ScreenSpacePosition{0, 0};
  FName EffectingButton = FName("LeftMouseButton");
};

// Whether an input event was handled, so that it stops, or goes on to the
// enclosing widgets.
class FReply {
 public:
  static FReply Handled() { return FReply(true); }
  static FReply Unhandled() { return FReply(false); }
  bool IsEventHandled() const noexcept { return bHandled; }

 private:
  explicit FReply(bool bInHandled) : bHandled(bInHandled) {}
  bool bHandled = false;
};

// A brush that draws the texture; a zero size takes the texture's own.
FSlateBrush MakeBrushFromTexture(UTexture2D* Texture, int32 Width = 0, int32 Height = 0);
