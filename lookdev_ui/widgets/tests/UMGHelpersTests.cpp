/*
 * Checks the button, selector, number and checkbox widgets by clicking them in code and comparing
 * what they show and report. Small test classes build just the named child widgets that each base
 * class works with, and URecorder collects the delegate calls in the order they arrive. Selectors
 * are made through MakeSelector, because their settings have to be in place before the widget is
 * created.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/Panels.h"
#include "lookdev_ui/widgets/ButtonSelectable.h"
#include "lookdev_ui/widgets/SettingBase.h"
#include "lookdev_ui/widgets/SettingSelector.h"

namespace {

// Content buttons: a button with a label, recording which look it shows.
class UTestButton : public UButtonSelectable {
  KELVO_CLASS(UTestButton, UButtonSelectable)
 public:
  static void RegisterFunctions(UClass& Class) {
    // The two handlers leave different letters, so a test can tell which state event ran last. The
    // unchecked cast holds because the functions are registered on this class.
    Class.AddFunction<void(UObject*)>(SetupSelectedStateEvent,
                                      [](UObject* S) { static_cast<UTestButton*>(S)->Look = 'S'; });
    Class.AddFunction<void(UObject*)>(SetupDeSelectedStateEvent,
                                      [](UObject* S) { static_cast<UTestButton*>(S)->Look = 'D'; });
  }
  // '?' remains until the first state event runs.
  char Look = '?';

 protected:
  void BuildWidgetTree() override {
    // The names must match the fields ButtonWidg and ButtonText, through which the tests reach
    // these children.
    auto* Button = ConstructWidget<UButton>("ButtonWidg");
    Button->SetContent(ConstructWidget<UTextBlock>("ButtonText"));
  }
};
KELVO_IMPLEMENT_CLASS(UTestButton, "TestButton", "/Script/UMGHelpersTests")

class UTestDelux : public UButtonSelectDelux {
  KELVO_CLASS(UTestDelux, UButtonSelectDelux)
 protected:
  void BuildWidgetTree() override {
    ConstructWidget<UButton>("ButtonWidg");
    // Both labels sit in one box, so the test can tell hiding the box from emptying a label.
    auto* Box = ConstructWidget<UHorizontalBox>("SecondaryTextBox");
    Box->AddChild(ConstructWidget<UTextBlock>("ButtonText2"));
    Box->AddChild(ConstructWidget<UTextBlock>("ButtonText3"));
  }
};
KELVO_IMPLEMENT_CLASS(UTestDelux, "TestDelux", "/Script/UMGHelpersTests")

class USimpleButton : public UButtonSimple {
  KELVO_CLASS(USimpleButton, UButtonSimple)
 protected:
  // There is no text block here, which lets a test update the text with nothing to write it to.
  void BuildWidgetTree() override { ConstructWidget<UButton>("ButtonWidg"); }
};
KELVO_IMPLEMENT_CLASS(USimpleButton, "SimpleButton", "/Script/UMGHelpersTests")

class UTestSelector : public USettingSelector {
  KELVO_CLASS(UTestSelector, USettingSelector)
 public:
  // CreateWidget passes no constructor arguments, so the wanted class waits in this static until
  // the constructor copies it. The value outlives each selector.
  static UClass*& NextButtonClass() {
    static UClass* Class = nullptr;
    return Class;
  }
  static bool& NextZeroIndex() {
    static bool b = false;
    return b;
  }
  UTestSelector() {
    // These are set in the constructor because the buttons already exist when CreateWidget
    // returns; setting them on the finished widget would come too late for the first build.
    ButtonClass = NextButtonClass();
    bUseZeroIndex = NextZeroIndex();
  }

 protected:
  void BuildWidgetTree() override { ConstructWidget<UHorizontalBox>("ButtonBox"); }
};
KELVO_IMPLEMENT_CLASS(UTestSelector, "TestSelector", "/Script/UMGHelpersTests")

class UTestNumber : public USettingNumber {
  KELVO_CLASS(UTestNumber, USettingNumber)
 public:
  UTextBlock* Shown() const { return Cast<UTextBlock>(GetWidgetFromName("NumberText")); }
  UButtonSimple* Plus() const { return Cast<UButtonSimple>(GetWidgetFromName("IncreaseButton")); }
  UButtonSimple* Minus() const { return Cast<UButtonSimple>(GetWidgetFromName("DecreaseButton")); }

 protected:
  void BuildWidgetTree() override {
    ConstructWidget<UTextBlock>("NumberText");
    // Each of these is a whole widget with its own inner button, so a test clicks
    // Plus()->ButtonWidg rather than Plus() itself.
    ConstructWidget<USimpleButton>("IncreaseButton");
    ConstructWidget<USimpleButton>("DecreaseButton");
  }
};
KELVO_IMPLEMENT_CLASS(UTestNumber, "TestNumber", "/Script/UMGHelpersTests")

class UTestBool : public USettingBool {
  KELVO_CLASS(UTestBool, USettingBool)
 public:
  UImage* Mark() const { return Cast<UImage>(GetWidgetFromName("CheckMarkImage")); }
  UButton* Box() const { return Cast<UButton>(GetWidgetFromName("CheckMarkButton")); }

 protected:
  void BuildWidgetTree() override {
    // Here the clickable part is a plain UButton, so Box() can be clicked directly.
    ConstructWidget<UButton>("CheckMarkButton");
    ConstructWidget<UImage>("CheckMarkImage");
  }
};
KELVO_IMPLEMENT_CLASS(UTestBool, "TestBool", "/Script/UMGHelpersTests")

class URecorder : public UObject {
  KELVO_CLASS(URecorder, UObject)
 public:
  static void RegisterFunctions(UClass& Class) {
    // AddDynamic finds these functions by name, so the strings must match those used in the tests,
    // and the parameters must fit the delegate that is bound.
    Class.AddFunction<void(UObject*, int32)>(
        "Changed", [](UObject* S, int32 I) { static_cast<URecorder*>(S)->Changes.push_back(I); });
    Class.AddFunction<void(UObject*, int32)>(
        "Clicked", [](UObject* S, int32 I) { static_cast<URecorder*>(S)->Clicks.push_back(I); });
    Class.AddFunction<void(UObject*)>("Plain", [](UObject* S) { ++static_cast<URecorder*>(S)->Plain; });
    Class.AddFunction<void(UObject*, bool)>("Bool",
                                            [](UObject* S, bool B) { static_cast<URecorder*>(S)->Bools.push_back(B); });
  }
  // Values are kept in order of arrival, so a test can check the number of reports as well as
  // their content.
  std::vector<int32> Changes, Clicks;
  std::vector<bool> Bools;
  int32 Plain = 0;
};
KELVO_IMPLEMENT_CLASS(URecorder, "Recorder", "/Script/UMGHelpersTests")

UTestSelector* MakeSelector(UClass* ButtonClass, bool bZero = false) {
  // Both statics are written on each call, even for a false bZero, so that a setting from an
  // earlier selector cannot carry over into this one.
  UTestSelector::NextButtonClass() = ButtonClass;
  UTestSelector::NextZeroIndex() = bZero;
  return CreateWidget<UTestSelector>(nullptr);
}
std::vector<UTestButton*> Buttons(const USettingSelector& Selector) {
  std::vector<UTestButton*> Out;
  // Cast gives null for a child of another class, so the list still has one entry per child and
  // its size is the child count.
  for (UWidget* W : Selector.GetButtonBox()->GetAllChildren()) Out.push_back(Cast<UTestButton>(W));
  return Out;
}

TEST(ButtonTest, ClicksReportTheClassesEventOnce) {
  auto* Rec = NewObject<URecorder>();
  auto* Simple = CreateWidget<USimpleButton>(nullptr);
  Simple->ButtonWidg->Click();  // nobody listens: nothing
  Simple->OnButtonClick.AddDynamic(Rec, "Plain");
  // Creation has already set the widget up. Running the setup again must not add a second click
  // handler, or the one click below would count twice.
  Simple->Initialize();
  Simple->ButtonWidg->Click();
  EXPECT_EQ(Rec->Plain, 1) << "bound exactly once";
  Simple->UpdateButtonText(FText::FromString("Go"));
  EXPECT_EQ(Simple->NewButtonText.ToString(), "Go") << "no text block: the value is kept";

  auto* Selectable = CreateWidget<UTestButton>(nullptr);
  Selectable->OnButtonClick.AddDynamic(Rec, "Plain");
  Selectable->OnButtonIndexSelected.AddDynamic(Rec, "Clicked");
  // The index set here is the value that the click delivers to OnButtonIndexSelected.
  Selectable->UpdateButtonIndex(3);
  Selectable->ButtonWidg->Click();
  EXPECT_EQ(Rec->Clicks, std::vector<int32>{3});
  // The 1 is left over from the simple button's click, since both buttons report to the same
  // recorder.
  EXPECT_EQ(Rec->Plain, 1) << "a selectable button never fires OnButtonClick";
  // With false as the second argument the button counts as selected but keeps the deselected look
  // 'D'; the same call with true turns the look to 'S'.
  Selectable->SetButtonSelected(3, false);
  EXPECT_TRUE(Selectable->GetButtonIsSelected());
  EXPECT_EQ(Selectable->Look, 'D');
  Selectable->SetButtonSelected(3, true);
  EXPECT_EQ(Selectable->Look, 'S');

  // The font starts at size 10 with a typeface that is not to be lost: the size update must change
  // that one field and keep the rest.
  Selectable->ButtonText->SetFont(FSlateFontInfo{"Bold", 10, 2, 0});
  Selectable->UpdateButtonTextSize(30);
  EXPECT_EQ(Selectable->ButtonText->GetFont().Size, 30);
  EXPECT_EQ(Selectable->ButtonText->GetFont().TypefaceFontName, "Bold");
}

TEST(ButtonTest, DeluxSecondaryTextCollapsesOnlyWhenBothAreEmpty) {
  auto* Delux = CreateWidget<UTestDelux>(nullptr);
  // One non-empty text is enough to keep the box visible.
  Delux->UpdateSecondaryButtonText(FText::FromString("a"), FText());
  EXPECT_EQ(Delux->SecondaryTextBox->GetVisibility(), ESlateVisibility::SelfHitTestInvisible);
  EXPECT_EQ(Delux->ButtonText2->GetText().ToString(), "a");
  // Emptying both texts hides the box without touching the labels, so a label's text alone does
  // not tell what is on screen.
  Delux->UpdateSecondaryButtonText(FText(), FText());
  EXPECT_EQ(Delux->SecondaryTextBox->GetVisibility(), ESlateVisibility::Collapsed);
  EXPECT_EQ(Delux->ButtonText2->GetText().ToString(), "a") << "the labels keep their texts";
}

TEST(SettingSelectorTest, BuildsItsButtons) {
  EXPECT_EQ(MakeSelector(nullptr)->GetButtonBox()->GetChildrenCount(), 0) << "no button class: nothing";
  auto* One = MakeSelector(UTestButton::StaticClass());
  auto B = Buttons(*One);
  ASSERT_EQ(B.size(), 1u);
  EXPECT_EQ(B[0]->GetButtonIndex(), 1);
  EXPECT_EQ(B[0]->ButtonText->GetText().ToString(), "Button 1");
  EXPECT_EQ(B[0]->Look, 'D');
  // With bUseZeroIndex the first button is numbered 0 instead of 1.
  EXPECT_EQ(Buttons(*MakeSelector(UTestButton::StaticClass(), true))[0]->GetButtonIndex(), 0);

  const struct {
    // 0 is raised to the minimum of 1 and 25 is cut to the maximum of 20. The row with 5 comes
    // last because the checks after the loop need five buttons.
    int32 Asked;
    size_t Built;
  } Counts[] = {{0, 1}, {25, 20}, {5, 5}};
  for (const auto& C : Counts) {
    // The null class keeps UTestButton from the first build.
    One->UpdateButtons(nullptr, C.Asked, false, EHorizontalAlignment::HAlign_Left, EVerticalAlignment::VAlign_Top,
                       {"A", "B", "C"}, 14, true, 2);
    EXPECT_EQ(Buttons(*One).size(), C.Built);
  }
  // The list is read again because the count has changed. Position 2 takes the third name, "C",
  // while position 3 lies past the three names given.
  B = Buttons(*One);
  EXPECT_EQ(B[2]->ButtonText->GetText().ToString(), "C");
  EXPECT_EQ(B[3]->ButtonText->GetText().ToString(), "Default") << "no name: the class's own text";
  // Numbering starts at 1, so the selected index 2 is the button at position 1.
  EXPECT_EQ(B[1]->Look, 'S');
  // The slot shows the layout settings: no filling gives the Automatic rule, and the padding of 4
  // on all sides is the default ButtonSpacing.
  auto* Slot = Cast<UBoxSlot>(B[0]->Slot);
  ASSERT_NE(Slot, nullptr);
  EXPECT_EQ(Slot->Size.SizeRule, ESlateSizeRule::Automatic);
  EXPECT_EQ(Slot->Padding, FMargin(4.0f));
  EXPECT_EQ(Slot->HorizontalAlignment, EHorizontalAlignment::HAlign_Left);

  // The count stays at 5, and the comparison below is between pointers, so the very same button
  // objects must survive. Index 2 is passed again, yet no button may look selected.
  One->UpdateButtons(nullptr, 5, true, EHorizontalAlignment::HAlign_Left, EVerticalAlignment::VAlign_Top, {}, 14, false,
                     2);
  EXPECT_EQ(Buttons(*One), B) << "the same count keeps the buttons";
  for (UTestButton* Button : Buttons(*One)) EXPECT_EQ(Button->Look, 'D') << "selecting is off";
}

TEST(SettingSelectorTest, IndexRequestsAndClicks) {
  auto* Rec = NewObject<URecorder>();
  auto* Sel = MakeSelector(UTestButton::StaticClass());
  Sel->UpdateButtons(nullptr, 3, true, EHorizontalAlignment::HAlign_Center, EVerticalAlignment::VAlign_Center,
                     {"A", "B", "C"}, 18, true, 2);
  // The recorder joins after the selector is set up with index 2, so only the requests and clicks
  // below reach it.
  Sel->OnIndexChange.AddDynamic(Rec, "Changed");
  Sel->OnIndexClicked.AddDynamic(Rec, "Clicked");
  auto B = Buttons(*Sel);

  B[1]->ButtonWidg->Click();  // already selected, no toggling: reported again
  EXPECT_EQ(Rec->Changes, std::vector<int32>{2});
  EXPECT_EQ(Rec->Clicks, std::vector<int32>{2});
  Sel->bAllowToggle = true;
  // The same click as before now clears the selection, and listeners receive -1 in place of a
  // button's index.
  B[1]->ButtonWidg->Click();
  EXPECT_EQ(Sel->GetCurrentIndex(), -1);
  EXPECT_EQ(Rec->Clicks.back(), -1);
  EXPECT_EQ(B[1]->Look, 'D');

  Sel->RequestChangeIndex(3);
  EXPECT_EQ(B[2]->Look, 'S');
  Sel->RequestChangeIndex(4);  // beyond the last: deselects
  EXPECT_EQ(Sel->GetCurrentIndex(), -1);
  // Emptied so that the next check speaks for the repeated request alone, not for the deselection
  // just before it.
  Rec->Changes.clear();
  Sel->RequestChangeIndex(4);
  EXPECT_TRUE(Rec->Changes.empty()) << "nothing selected: nothing to report";
  // Numbering starts at 1 here, so 0 is out of range at the low end and, unlike 4, is not a way to
  // deselect.
  Sel->RequestChangeIndex(0);
  EXPECT_EQ(Sel->GetCurrentIndex(), -1) << "below the first index: refused";
  EXPECT_TRUE(Rec->Changes.empty());
}

TEST(SettingNumberTest, StepsWithinTheCaps) {
  auto* Rec = NewObject<URecorder>();
  auto* Number = CreateWidget<UTestNumber>(nullptr);
  Number->BuildVisualTree();
  EXPECT_EQ(Number->Shown()->GetText().ToString(), "") << "8 is already the live value";
  Number->OnNumberChange.AddDynamic(Rec, "Changed");
  // From 8 up to the cap of 16 there are eight steps, so ten clicks give eight reports and the
  // last two give none.
  for (int i = 0; i < 10; ++i) Number->Plus()->ButtonWidg->Click();
  EXPECT_EQ(Number->GetDisplayedNumValue(), 16);
  EXPECT_EQ(Rec->Changes.size(), 8u) << "no event at the cap";
  Number->Minus()->ButtonWidg->Click();
  EXPECT_EQ(Number->Shown()->GetText().ToString(), "15");
  EXPECT_EQ(Rec->Changes.back(), 15);
  EXPECT_EQ(Number->CurrentNumValue, 8) << "clicks leave the configured value";
  // 15 minus INT32_MAX is -2147483632, which still fits in an int32 but lies far below the lower
  // cap of 1.
  Number->DeltaChange = INT32_MAX;
  Number->Minus()->ButtonWidg->Click();
  EXPECT_EQ(Number->GetDisplayedNumValue(), 1) << "a huge step clamps";

  auto* Other = CreateWidget<UTestNumber>(nullptr);
  // The value is set before the tree is built, since that is where it is clamped. Unlike a click,
  // this clamping changes CurrentNumValue itself, from 40 to 16.
  Other->CurrentNumValue = 40;
  Other->BuildVisualTree();
  EXPECT_EQ(Other->CurrentNumValue, 16);
  EXPECT_EQ(Other->Shown()->GetText().ToString(), "16");
}

TEST(SettingBoolTest, TogglesItsMark) {
  auto* Rec = NewObject<URecorder>();
  auto* Bool = CreateWidget<UTestBool>(nullptr);
  // The mark starts hidden, in step with a setting that starts disabled, so the first click has
  // something to show.
  Bool->Mark()->SetVisibility(ESlateVisibility::Hidden);
  Bool->BuildVisualTree();
  EXPECT_FALSE(Bool->IsSettingEnabled());
  EXPECT_EQ(Bool->Mark()->GetDesiredSizeOverride(), FVector2D(24, 24));
  Bool->OnSettingChange.AddDynamic(Rec, "Bool");
  Bool->Box()->Click();
  // SelfHitTestInvisible draws the mark but lets it take no clicks of its own.
  EXPECT_EQ(Bool->Mark()->GetVisibility(), ESlateVisibility::SelfHitTestInvisible);
  Bool->Box()->Click();
  EXPECT_EQ(Bool->Mark()->GetVisibility(), ESlateVisibility::Hidden);
  // The extra parentheses stop the preprocessor from splitting the braced list at its comma.
  EXPECT_EQ(Rec->Bools, (std::vector<bool>{true, false}));
}

}  // namespace
