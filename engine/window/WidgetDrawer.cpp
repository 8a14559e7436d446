/*
 * Walks the widget tree once per Draw, submitting every visible part to ImGui and handing the
 * user's input back to the widgets in the same pass. Draw opens ImGui windows through
 * DrawTopLevel, and DrawWidget then picks a method by widget type, recursing through panels, lists
 * and nested user widgets. Widgets own their values: the input methods give ImGui a local copy and
 * write it back only when it was edited. Hover tests and CacheGeometry read ImGui's last submitted
 * item, so they must follow that item before another is submitted. Widget colours are linear and
 * are converted on the way to ImGui and back from the colour wheel.
 */
#include "engine/window/WidgetDrawer.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/JoyColorWheel.h"
#include "engine/widgets/ListViews.h"
#include "engine/widgets/Panels.h"
#include "engine/window/WidgetTextures.h"

namespace kelvo::window {
namespace {

// The sRGB transfer curve, straight near black and a power above it. The clamp comes first, so
// brighter than white shows as white: 0.5 gives about 0.735, and 3.0 gives 1.
float ToDisplay(float Linear) {
  Linear = std::clamp(Linear, 0.0f, 1.0f);
  return Linear <= 0.0031308f ? Linear * 12.92f : 1.055f * std::pow(Linear, 1.0f / 2.4f) - 0.055f;
}

// The inverse of ToDisplay within 0 to 1: 0.5 gives about 0.214.
float ToLinear(float Display) {
  Display = std::clamp(Display, 0.0f, 1.0f);
  return Display <= 0.04045f ? Display / 12.92f : std::pow((Display + 0.055f) / 1.055f, 2.4f);
}

ImVec4 DisplayColor(const FLinearColor& Linear) {
  const FLinearColor D = LinearToDisplay(Linear);
  return ImVec4(D.R, D.G, D.B, D.A);
}

// A widget's label: its text child when it has one, else its name.
FString LabelOf(const UWidget& Widget) {
  if (const auto* Content = Cast<UContentWidget>(&Widget))
    if (const auto* Text = Cast<UTextBlock>(Content->GetContent())) return Text->GetText().ToString();
  // The tooltip comes before the name, so a button without a text child is captioned with its
  // tooltip.
  if (!Widget.GetToolTipText().ToString().empty()) return Widget.GetToolTipText().ToString();
  return Widget.GetName();
}

// Asks about the item submitted last, so call it right after the widget's own item. The "%s" keeps
// a percent sign in the tip from being read as a format.
void ShowToolTip(const UWidget& Widget) {
  const FString& Tip = Widget.GetToolTipText().ToString();
  if (!Tip.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", Tip.c_str());
}

// The fixed array that ImGui edits in place for one text field, made again from the widget's text
// on each pass.
struct FTextBuffer {
  static constexpr size_t Capacity = 512;
  char Bytes[Capacity] = {};
  // copy writes no terminator; the zeroed array supplies it, as the last byte is never written. A
  // text of 600 bytes keeps its first 511.
  explicit FTextBuffer(const FString& Text) { Text.copy(Bytes, std::min(Text.size(), Capacity - 1)); }
  FTextBuffer(const FTextBuffer&) = delete;
  FTextBuffer& operator=(const FTextBuffer&) = delete;
  // The text may be a password: it does not stay behind on the stack.
  ~FTextBuffer() { explicit_bzero(Bytes, Capacity); }
};

}  // namespace

// Alpha is coverage and not light, so it is clamped but not put through the curve.
FLinearColor LinearToDisplay(const FLinearColor& Linear) {
  return {ToDisplay(Linear.R), ToDisplay(Linear.G), ToDisplay(Linear.B), std::clamp(Linear.A, 0.0f, 1.0f)};
}

FLinearColor DisplayToLinear(const FLinearColor& Display) {
  return {ToLinear(Display.R), ToLinear(Display.G), ToLinear(Display.B), std::clamp(Display.A, 0.0f, 1.0f)};
}

// Order counts only the widgets drawn and goes into their window titles, which keeps two widgets
// of the same name in separate windows.
void FWidgetDrawer::Draw(const std::vector<UObject*>& ViewportWidgets, FVector2D WindowSize) {
  bChanged = false;
  int32 Order = 0;
  for (UObject* Shown : ViewportWidgets)
    if (auto* Widget = Cast<UUserWidget>(Shown); Widget && Widget->IsVisible())
      DrawTopLevel(*Widget, WindowSize, Order++);
}

// Only the next Draw clears the flag, so one touched item marks the whole pass. FWindowRunner::Run
// then sets its settle count to 3 and takes 1 off at once, which draws two more frames.
void FWidgetDrawer::NoteInteraction() { bChanged = true; }

// Stores the rectangle of the last item, in ImGui's screen coordinates. For a container that item
// is the group just closed, so EndGroup must come first.
void FWidgetDrawer::CacheGeometry(UWidget& Widget) const {
  const ImVec2 Min = ImGui::GetItemRectMin();
  const ImVec2 Size = ImGui::GetItemRectSize();
  FGeometry Geometry;
  Geometry.AbsolutePosition = FVector2D(Min.x, Min.y);
  Geometry.LocalSize = FVector2D(Size.x, Size.y);
  Widget.SetCachedGeometry(Geometry);
}

void FWidgetDrawer::DrawTopLevel(UUserWidget& Widget, FVector2D WindowSize, int32 Order) {
  // Shown but not for input (a HUD while a render runs): drawn greyed, its items inert.
  const bool bInert = Widget.GetVisibility() == ESlateVisibility::HitTestInvisible;
  // BeginDisabled pushes its state even when bInert is false, so EndDisabled always has a match.
  // DrawTopLevelItems may return early without upsetting the pair.
  ImGui::BeginDisabled(bInert);
  DrawTopLevelItems(Widget, WindowSize, Order);
  ImGui::EndDisabled();
}

void FWidgetDrawer::DrawTopLevelItems(UUserWidget& Widget, FVector2D WindowSize, int32 Order) {
  // Positions come from the widget tree on each pass, so the windows cannot be moved and are not
  // kept in ImGui's settings. A window that appears does not take the focus from a field being
  // typed in.
  constexpr ImGuiWindowFlags Flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse |
                                     ImGuiWindowFlags_NoFocusOnAppearing;
  auto* Canvas = Cast<UCanvasPanel>(Widget.GetRootWidget());
  ImGui::PushID(&Widget);
  if (!Canvas) {
    // The widget's viewport placement: its Alignment point at Position from the Anchors point.
    const FVector2D Anchor(Widget.ViewportAnchors.Minimum.X * WindowSize.X,
                           Widget.ViewportAnchors.Minimum.Y * WindowSize.Y);
    // The anchor is a share of the real window and is not scaled; only the offset is. With anchor
    // 0.5 in a width of 1280, offset 10 and scale 2, the point is 640 + 20 = 660, and alignment
    // 0.5 centres the window on it.
    ImGui::SetNextWindowPos(
        ImVec2(static_cast<float>(Anchor.X + Widget.ViewportPosition.X * Scale),
               static_cast<float>(Anchor.Y + Widget.ViewportPosition.Y * Scale)),
        ImGuiCond_Always,
        ImVec2(static_cast<float>(Widget.ViewportAlignment.X), static_cast<float>(Widget.ViewportAlignment.Y)));
    // ImGui knows a window by its title alone, whatever PushID holds, so the title itself has to
    // be unique.
    const FString Title = "##" + Widget.GetName() + std::to_string(Order);
    if (ImGui::Begin(Title.c_str(), nullptr, Flags | ImGuiWindowFlags_AlwaysAutoResize)) {
      DrawUserWidget(Widget);
    }
    // Both calls ask about the current window, so they come before End. End is due even when Begin
    // returns false.
    const ImVec2 Pos = ImGui::GetWindowPos(), Size = ImGui::GetWindowSize();
    ImGui::End();
    Widget.SetCachedGeometry(FGeometry{FVector2D(Pos.x, Pos.y), FVector2D(Size.x, Size.y), 1.0});
    ImGui::PopID();
    return;
  }
  int32 Child = 0;
  for (UWidget* Item : Canvas->GetAllChildren()) {
    // Counted before the skip, so hiding one child does not rename the windows of those after it.
    ++Child;
    if (!Item || !Item->IsVisible()) continue;
    // A child without a canvas slot gets the default anchors and no offset, and its window fits
    // its content.
    const auto* Slot = Cast<UCanvasPanelSlot>(Item->Slot);
    const FAnchors Anchors = Slot ? Slot->Anchors : FAnchors();
    const FVector2D Position = Slot ? Slot->Position : FVector2D(0, 0);
    const FVector2D Alignment = Slot ? Slot->Alignment : FVector2D(0, 0);
    const double Left = Anchors.Minimum.X * WindowSize.X, Top = Anchors.Minimum.Y * WindowSize.Y;
    ImGui::SetNextWindowPos(
        ImVec2(static_cast<float>(Left + Position.X * Scale), static_cast<float>(Top + Position.Y * Scale)),
        ImGuiCond_Always, ImVec2(static_cast<float>(Alignment.X), static_cast<float>(Alignment.Y)));
    ImGuiWindowFlags ChildFlags = Flags;
    if (!Slot || Slot->bAutoSize) {
      ChildFlags |= ImGuiWindowFlags_AlwaysAutoResize;
    } else {
      // Anchors that spread stretch the child between them.
      const double Width = (Anchors.Maximum.X - Anchors.Minimum.X) * WindowSize.X + Slot->Size.X * Scale;
      // Spread anchors of 0.25 and 0.75 in a height of 800, with a slot height of -20 at scale 2,
      // give 400 - 40 = 360. Equal anchors leave just the scaled slot height.
      const double Height = (Anchors.Maximum.Y - Anchors.Minimum.Y) * WindowSize.Y + Slot->Size.Y * Scale;
      // ImGui takes a size of 0 as a request to fit the content, so each side is kept at 1 or
      // more.
      ImGui::SetNextWindowSize(
          ImVec2(static_cast<float>(std::max(1.0, Width)), static_cast<float>(std::max(1.0, Height))),
          ImGuiCond_Always);
    }
    // The third child of the widget with Order 2 gets 2003.
    const FString Title = "##" + Widget.GetName() + "." + Item->GetName() + std::to_string(Order * 1000 + Child);
    if (ImGui::Begin(Title.c_str(), nullptr, ChildFlags)) DrawWidget(*Item);
    const ImVec2 Pos = ImGui::GetWindowPos(), Size = ImGui::GetWindowSize();
    ImGui::End();
    // DrawWidget may have cached the item's own rectangle; the window's, padding included,
    // replaces it, so this comes last.
    Item->SetCachedGeometry(FGeometry{FVector2D(Pos.x, Pos.y), FVector2D(Size.x, Size.y), 1.0});
  }
  ImGui::PopID();
}

// Draws the root inside a group, so that the whole widget counts as one item for its rectangle and
// for hovering. Without a root nothing is submitted and the cached geometry stays as it was.
void FWidgetDrawer::DrawUserWidget(UUserWidget& Widget) {
  UWidget* Root = Widget.GetRootWidget();
  if (!Root) return;
  // User widgets nest, so the outer one's flag is put aside while this one collects its own.
  const bool bOuterHovered = bInnerHovered;
  bInnerHovered = false;
  ImGui::BeginGroup();
  DrawWidget(*Root);
  ImGui::EndGroup();
  // Must come before the click below, which passes the cached geometry to the widget.
  CacheGeometry(Widget);
  // A click on the widget itself, not on an item inside it: the widget's mouse-down.
  if (!bInnerHovered && ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    FPointerEvent Event;
    const ImVec2 Mouse = ImGui::GetMousePos();
    Event.ScreenSpacePosition = FVector2D(Mouse.x, Mouse.y);
    if (Widget.NativeOnMouseButtonDown(Widget.GetCachedGeometry(), Event).IsEventHandled()) NoteInteraction();
  }
  // To the user widget around it, this whole widget is an inner item, so a click here is not a
  // click there too.
  bInnerHovered = bOuterHovered || ImGui::IsItemHovered();
}

void FWidgetDrawer::DrawChildren(UWidget& Panel, bool bSameLine) {
  auto* Children = Cast<UPanelWidget>(&Panel);
  if (!Children) return;
  bool bFirst = true;
  for (UWidget* Child : Children->GetAllChildren()) {
    // Only collapsed children are skipped; hidden ones go on to DrawWidget, which leaves a
    // placeholder. bFirst falls with the first child drawn, so a collapsed leading child causes no
    // stray SameLine.
    if (!Child || Child->GetVisibility() == ESlateVisibility::Collapsed) continue;
    if (bSameLine && !bFirst) ImGui::SameLine();
    bFirst = false;
    DrawWidget(*Child);
  }
}

void FWidgetDrawer::DrawButton(UWidget& Widget) {
  auto& Button = static_cast<UButton&>(Widget);
  bool bClicked = false;
  if (auto* Swatch = Cast<UImage>(Button.GetContent())) {
    // A colour button: its image shows the colour.
    bClicked = ImGui::ColorButton("##swatch", DisplayColor(Swatch->GetColorAndOpacity()), ImGuiColorEditFlags_NoTooltip,
                                  ImVec2(40 * Scale, 20 * Scale));
  } else {
    // The label is also the item's ID; the PushID in DrawWidget keeps two buttons with the same
    // caption apart.
    bClicked = ImGui::Button(LabelOf(Button).c_str());
  }
  bInnerHovered |= ImGui::IsItemHovered();
  ShowToolTip(Button);
  CacheGeometry(Button);
  // Click comes last, after hover, tooltip and geometry have been read from the button's item.
  if (bClicked) {
    NoteInteraction();
    Button.Click();
  }
}

void FWidgetDrawer::DrawTextInputs(UWidget& Widget) {
  auto& Edit = static_cast<UEditableText&>(Widget);
  FTextBuffer Buffer(Edit.GetText().ToString());
  const ImGuiInputTextFlags Flags = Edit.GetIsPassword() ? ImGuiInputTextFlags_Password : ImGuiInputTextFlags_None;
  const FString Label = "##" + Edit.GetName();
  ImGui::SetNextItemWidth(260 * Scale);
  // A window on its first frame is not laid out yet and would lose the focus: the request waits.
  if (Edit.HasKeyboardFocusRequest() && !ImGui::IsWindowAppearing()) {
    // Applies to the next item submitted, so it has to precede the input field. The request is
    // then cleared, or the field would take the focus back on every pass.
    ImGui::SetKeyboardFocusHere();
    Edit.ClearKeyboardFocusRequest();
  }
  const bool bEdited = ImGui::InputTextWithHint(Label.c_str(), Edit.GetHintText().ToString().c_str(), Buffer.Bytes,
                                                FTextBuffer::Capacity, Flags);
  bInnerHovered |= ImGui::IsItemHovered();
  CacheGeometry(Edit);
  if (bEdited) {
    NoteInteraction();
    Edit.SetText(FText::FromString(Buffer.Bytes));
  }
  // True for the one pass in which the field stops being active, edited or not. SetText has
  // already run above, so the commit carries the last keystroke.
  if (ImGui::IsItemDeactivated()) {
    NoteInteraction();
    const bool bEnter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
                        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter));
    Edit.OnTextCommitted.Broadcast(Edit.GetText(), bEnter ? ETextCommit::OnEnter : ETextCommit::OnUserMovedFocus);
  }
}

void FWidgetDrawer::DrawValueInputs(UWidget& Widget) {
  const FString Label = "##" + Widget.GetName();
  if (auto* Spin = Cast<USpinBox>(&Widget)) {
    float Value = Spin->GetValue();
    // With neither limit set both are 0, which DragFloat takes as unlimited.
    const float Min = Spin->GetMinValue().value_or(0.0f), Max = Spin->GetMaxValue().value_or(0.0f);
    ImGui::SetNextItemWidth(120 * Scale);
    // The speed is per pixel: a drag of 50 pixels changes the value by 0.5.
    const bool bEdited = ImGui::DragFloat(Label.c_str(), &Value, 0.01f, Min, Max, "%.3f");
    bInnerHovered |= ImGui::IsItemHovered();
    CacheGeometry(Widget);
    if (bEdited) {
      NoteInteraction();
      Spin->SetValue(Value);
    }
  } else if (auto* Slider = Cast<USlider>(&Widget)) {
    float Value = Slider->GetValue();
    ImGui::SetNextItemWidth(160 * Scale);
    const bool bEdited = ImGui::SliderFloat(Label.c_str(), &Value, Slider->MinValue, Slider->MaxValue, "%.3f");
    bInnerHovered |= ImGui::IsItemHovered();
    CacheGeometry(Widget);
    if (bEdited) {
      NoteInteraction();
      Slider->SetValue(Value);
    }
  } else if (auto* Check = Cast<UCheckBox>(&Widget)) {
    bool bChecked = Check->IsChecked();
    // The tooltip serves as the caption; without one, the "##" label shows a bare box.
    const FString Text = Check->GetToolTipText().ToString().empty() ? Label : Check->GetToolTipText().ToString();
    const bool bClicked = ImGui::Checkbox(Text.c_str(), &bChecked);
    bInnerHovered |= ImGui::IsItemHovered();
    CacheGeometry(Widget);
    if (bClicked) {
      NoteInteraction();
      // ImGui has flipped only the local bChecked. The widget changes its own state in Click, and
      // the next pass reads it from there.
      Check->Click();
    }
  } else if (auto* Wheel = Cast<UJoyColorWheel>(&Widget)) {
    // The picker works in display values. The colour is converted back only after an edit, so
    // merely showing one brighter than 1 does not clamp the stored value.
    const FLinearColor Shown = LinearToDisplay(Wheel->GetCurrentColor());
    float Rgb[3] = {Shown.R, Shown.G, Shown.B};
    ImGui::SetNextItemWidth(200 * Scale);
    const bool bEdited = ImGui::ColorPicker3(Label.c_str(), Rgb, ImGuiColorEditFlags_PickerHueWheel);
    bInnerHovered |= ImGui::IsItemHovered();
    CacheGeometry(Widget);
    if (bEdited) {
      NoteInteraction();
      // The picker has three channels, so alpha is carried over from the current colour.
      Wheel->PickColor(DisplayToLinear(FLinearColor(Rgb[0], Rgb[1], Rgb[2], Wheel->GetCurrentColor().A)));
    }
  }
}

// Unlike the input items, images and texts leave bInnerHovered alone, so a click on them counts as
// a click on the user widget around them.
void FWidgetDrawer::DrawImage(UWidget& Widget) {
  const auto& Image = static_cast<UImage&>(Widget);
  const FSlateBrush& Brush = Image.GetBrush();
  const FLinearColor& Tint = Image.GetColorAndOpacity();
  // The tints are multiplied while still linear; DisplayColor converts the product.
  const FLinearColor Color(Tint.R * Brush.TintColor.R, Tint.G * Brush.TintColor.G, Tint.B * Brush.TintColor.B,
                           Tint.A * Brush.TintColor.A);
  const FVector2D Wanted = Image.GetDesiredSizeOverride().value_or(Brush.ImageSize);
  // Clamped before scaling: at scale 2 a width of 1024 becomes 512 and a width of 2 becomes 16.
  const ImVec2 Size(static_cast<float>(std::clamp(Wanted.X, 8.0, 256.0)) * Scale,
                    static_cast<float>(std::clamp(Wanted.Y, 8.0, 256.0)) * Scale);
  UObject* Resource = Brush.GetResourceObject();
  // Without a texture source, a live resource or pixels to show, this is null and a box of the
  // same size shows the tint.
  void* Texture = Textures && IsValid(Resource) ? Textures->FindTexture(*Resource) : nullptr;
  if (Texture)
    ImGui::Image(static_cast<ImTextureID>(Texture), Size, ImVec2(0, 0), ImVec2(1, 1), DisplayColor(Color));
  else
    ImGui::ColorButton("##image", DisplayColor(Color), ImGuiColorEditFlags_NoTooltip | ImGuiColorEditFlags_NoPicker,
                       Size);
  CacheGeometry(Widget);
}

// The first matching type wins, so the horizontal box has to be tested before the general panel,
// whose branch stacks children downwards.
void FWidgetDrawer::DrawWidget(UWidget& Widget) {
  if (Widget.GetVisibility() == ESlateVisibility::Collapsed) return;
  if (Widget.GetVisibility() == ESlateVisibility::Hidden) {
    // Hidden keeps its place but shows nothing.
    ImGui::Dummy(ImVec2(1, 1));
    return;
  }
  // The returns above come before this push, and every branch below runs on to the PopID.
  ImGui::PushID(&Widget);
  if (auto* User = Cast<UUserWidget>(&Widget)) {
    DrawUserWidget(*User);
  } else if (Cast<UButton>(&Widget)) {
    DrawButton(Widget);
  } else if (auto* Switcher = Cast<UWidgetSwitcher>(&Widget)) {
    if (UWidget* Active = Switcher->GetActiveWidget()) DrawWidget(*Active);
  } else if (Cast<UHorizontalBox>(&Widget)) {
    ImGui::BeginGroup();
    DrawChildren(Widget, true);
    ImGui::EndGroup();
    CacheGeometry(Widget);
  } else if (Cast<UPanelWidget>(&Widget)) {
    ImGui::BeginGroup();
    DrawChildren(Widget, false);
    ImGui::EndGroup();
    CacheGeometry(Widget);
  } else if (auto* Text = Cast<UTextBlock>(&Widget)) {
    const FString& Shown = Text->GetText().ToString();
    // Text without a colour of its own takes ImGui's style colour.
    if (Text->GetColorAndOpacity().IsColorSpecified())
      ImGui::TextColored(DisplayColor(Text->GetColorAndOpacity().GetSpecifiedColor()), "%s", Shown.c_str());
    else
      ImGui::TextUnformatted(Shown.c_str());
    CacheGeometry(Widget);
  } else if (Cast<UImage>(&Widget)) {
    DrawImage(Widget);
  } else if (Cast<UEditableText>(&Widget)) {
    DrawTextInputs(Widget);
  } else if (auto* List = Cast<UListView>(&Widget)) {
    ImGui::BeginGroup();
    for (UObject* Item : List->GetListItems()) {
      UUserWidget* Entry = List->GetEntryWidgetFromItem(Item);
      if (!Entry) continue;
      ImGui::PushID(Item);
      // Read before the entry is drawn, so a row clicked in this pass gets its outline in the
      // next.
      const bool bSelected = List->GetSelectedItem() == Item;
      const ImVec2 Start = ImGui::GetCursorScreenPos();
      DrawUserWidget(*Entry);
      // DrawUserWidget closes the entry's group last, so this is the lower right corner of the
      // whole entry.
      const ImVec2 End = ImGui::GetItemRectMax();
      if (bSelected) ImGui::GetWindowDrawList()->AddRect(Start, End, ImGui::GetColorU32(ImGuiCol_ButtonActive));
      // bInnerHovered is not asked here, so a click on an item inside the entry can select its row
      // as well.
      if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        NoteInteraction();
        List->SetSelectedItem(Item);
      }
      ImGui::PopID();
    }
    ImGui::EndGroup();
    CacheGeometry(Widget);
  } else if (Cast<USpinBox>(&Widget) || Cast<USlider>(&Widget) || Cast<UCheckBox>(&Widget) ||
             Cast<UJoyColorWheel>(&Widget)) {
    DrawValueInputs(Widget);
  } else {
    // A spacer.
    ImGui::Dummy(ImVec2(4 * Scale, 6 * Scale));
    // A type that no branch above matches also ends here, with a gap of 4 by 6 at scale 1 and 8 by
    // 12 at scale 2.
    CacheGeometry(Widget);
  }
  ImGui::PopID();
}

}  // namespace kelvo::window
