#pragma once
// Widgets that hold other widgets: panels with slots (boxes, canvas, overlay,
// switcher) and content widgets with one child (button, border).

#include <vector>

#include "engine/widgets/Widget.h"

class UPanelSlot : public UObject {
  KELVO_CLASS(UPanelSlot, UObject)

 public:
  UPanelWidget* Parent = nullptr;
  UWidget* Content = nullptr;
};

// Layout of a child in a vertical or horizontal box.
class UBoxSlot : public UPanelSlot {
  KELVO_CLASS(UBoxSlot, UPanelSlot)

 public:
  void SetHorizontalAlignment(EHorizontalAlignment In) { HorizontalAlignment = In; }
  void SetVerticalAlignment(EVerticalAlignment In) { VerticalAlignment = In; }
  void SetSize(FSlateChildSize In) { Size = In; }
  void SetPadding(FMargin In) { Padding = In; }

  EHorizontalAlignment HorizontalAlignment = EHorizontalAlignment::HAlign_Fill;
  EVerticalAlignment VerticalAlignment = EVerticalAlignment::VAlign_Fill;
  FSlateChildSize Size{1.0f, ESlateSizeRule::Automatic};
  FMargin Padding;
};

class UVerticalBoxSlot : public UBoxSlot {
  KELVO_CLASS(UVerticalBoxSlot, UBoxSlot)
};

class UHorizontalBoxSlot : public UBoxSlot {
  KELVO_CLASS(UHorizontalBoxSlot, UBoxSlot)
};

class UCanvasPanelSlot : public UPanelSlot {
  KELVO_CLASS(UCanvasPanelSlot, UPanelSlot)

 public:
  void SetPosition(FVector2D In) { Position = In; }
  void SetSize(FVector2D In) { Size = In; }
  void SetAnchors(FAnchors In) { Anchors = In; }
  void SetAlignment(FVector2D In) { Alignment = In; }
  void SetAutoSize(bool bIn) { bAutoSize = bIn; }

  // The child's point Alignment (fractions of its size) sits at Position from
  // the canvas's point Anchors.Minimum (fractions of the canvas).
  FVector2D Position{0, 0};
  FVector2D Size{100, 30};
  FAnchors Anchors;
  FVector2D Alignment{0, 0};
  // The child takes the size its content wants instead of Size.
  bool bAutoSize = false;
};

class UPanelWidget : public UWidget {
  KELVO_CLASS(UPanelWidget, UWidget)

 public:
  // Puts the widget last, taking it from any panel that held it; a user
  // widget's visual tree is built as it arrives. Null for a null widget.
  UPanelSlot* AddChild(UWidget* Content);
  bool RemoveChild(UWidget* Content);
  void ClearChildren();
  int32 GetChildrenCount() const { return static_cast<int32>(Slots.size()); }
  UWidget* GetChildAt(int32 Index) const;
  int32 GetChildIndex(const UWidget* Content) const;
  bool HasChild(const UWidget* Content) const { return GetChildIndex(Content) >= 0; }
  std::vector<UWidget*> GetAllChildren() const;

 protected:
  virtual UClass* GetSlotClass() const { return UPanelSlot::StaticClass(); }

 private:
  std::vector<UPanelSlot*> Slots;
};

class UVerticalBox : public UPanelWidget {
  KELVO_CLASS(UVerticalBox, UPanelWidget)

 protected:
  UClass* GetSlotClass() const override { return UVerticalBoxSlot::StaticClass(); }
};

class UHorizontalBox : public UPanelWidget {
  KELVO_CLASS(UHorizontalBox, UPanelWidget)

 protected:
  UClass* GetSlotClass() const override { return UHorizontalBoxSlot::StaticClass(); }
};

class UCanvasPanel : public UPanelWidget {
  KELVO_CLASS(UCanvasPanel, UPanelWidget)

 protected:
  UClass* GetSlotClass() const override { return UCanvasPanelSlot::StaticClass(); }
};

class UOverlay : public UPanelWidget {
  KELVO_CLASS(UOverlay, UPanelWidget)
};

// Shows one of its children at a time.
class UWidgetSwitcher : public UPanelWidget {
  KELVO_CLASS(UWidgetSwitcher, UPanelWidget)

 public:
  int32 GetActiveWidgetIndex() const noexcept { return ActiveWidgetIndex; }
  // Indices outside the children are clamped into them.
  void SetActiveWidgetIndex(int32 Index);
  // Nothing for a widget that is not a child.
  void SetActiveWidget(UWidget* Widget);
  UWidget* GetActiveWidget() const { return GetChildAt(ActiveWidgetIndex); }

 private:
  int32 ActiveWidgetIndex = 0;
};

// A panel of one child.
class UContentWidget : public UPanelWidget {
  KELVO_CLASS(UContentWidget, UPanelWidget)

 public:
  UWidget* GetContent() const { return GetChildAt(0); }
  // Replaces the child.
  UPanelSlot* SetContent(UWidget* Content);
};

using FOnButtonClickedEvent = TDynamicMulticastDelegate<>;

class UButton : public UContentWidget {
  KELVO_CLASS(UButton, UContentWidget)

 public:
  // What a click does: the handlers bound to OnClicked run.
  void Click() const { OnClicked.Broadcast(); }
  FOnButtonClickedEvent OnClicked;
};

class UBorder : public UContentWidget {
  KELVO_CLASS(UBorder, UContentWidget)

 public:
  void SetBrushColor(const FLinearColor& InColor) { BrushColor = InColor; }
  const FLinearColor& GetBrushColor() const noexcept { return BrushColor; }

 private:
  FLinearColor BrushColor{1, 1, 1, 1};
};
