#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <vector>

#include "engine/framework/PlayerController.h"
#include "session/Serializer.h"
#include "session/presets/CameraCurve.h"
#include "session/presets/CameraPreset.h"
#include "session/presets/KelvoAnimation.h"
#include "session/presets/KelvoObjectInterface.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

using kelvo::test::FKelvoTestEngine;

// The table fixes the names by index, so reordering the curves fails here. The same order decides
// which slot of a preset's Values a JSON name fills. The indices just outside the range, -1 and
// 12, must give an empty name.
TEST(CameraCurveTest, NamesFollowTheCurveOrder) {
  const char* const Names[] = {"Yaw",      "Pitch",       "TargetX",  "TargetY",      "TargetZ",    "FocalLength",
                               "Distance", "FocusOffset", "Aperture", "SubjectPitch", "SubjectYaw", "SubjectRoll"};
  for (int Curve = 0; Curve < NumCameraCurves; ++Curve) EXPECT_EQ(GetCameraCurveName(Curve), Names[Curve]);
  EXPECT_EQ(GetCameraCurveName(ECameraCurve::CC_TargetZ), "TargetZ");
  EXPECT_EQ(GetCameraCurveName(-1), "");
  EXPECT_EQ(GetCameraCurveName(12), "");
}

// ---- camera preset JSON ----

USerializer* SerializerFor(const FString& Text) {
  // A parse failure is recorded together with the text, but the test goes on: gtest's ASSERT
  // macros need a void function, and this one returns the serializer.
  USerializer* Serializer = NewObject<USerializer>();
  EXPECT_TRUE(Serializer->LoadFromString(Text)) << Text;
  return Serializer;
}

TEST(CameraPresetTest, LoadAlwaysLeavesTwelveValues) {
  struct Case {
    const char* Label;
    std::vector<float> Before;
    const char* Json;
    std::vector<float> After;
  };
  // The first case cuts fourteen values to twelve and overwrites slot 0. The second pads an empty
  // list with zeros. In the third, {9, 9} grows to twelve: slot 0 keeps 9 because Yaw is absent,
  // "pitch" matches Pitch despite its case and "2.5" becomes 2.5, the array for TargetY is passed
  // over so slot 3 stays at the padded 0, and true becomes 1 in slot 4.
  const Case Cases[] = {
      {"extra entries are dropped",
       std::vector<float>(14, 7.0f),
       R"({"Yaw": 1})",
       {1, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}},
      {"absent names of a new preset are 0",
       {},
       R"({"Yaw": 1, "TargetX": 2, "Distance": 3, "Aperture": 4, "SubjectRoll": 5})",
       {1, 0, 2, 0, 0, 0, 3, 0, 4, 0, 0, 5}},
      {"convertible values are taken, others skipped",
       {9, 9},
       R"({"pitch": "2.5", "TargetY": [1], "TargetZ": true})",
       {9, 2.5f, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Label);
    UCameraPreset* Preset = NewObject<UCameraPreset>();
    Preset->Values = C.Before;
    Preset->Load(SerializerFor(C.Json));
    EXPECT_EQ(Preset->Values, C.After);
    Preset->MarkAsGarbage();
  }
}

TEST(CameraPresetTest, LoadReadsLocalizedNameAndKeepsMissingFlags) {
  UCameraPreset* Preset = NewObject<UCameraPreset>();
  Preset->bSmartOrigin = true;
  // A name may be an object keyed by culture, from which the en-US text is expected here, or a
  // plain string as in the second load. SmartOrigin is absent, so the true set beforehand must
  // survive.
  Preset->Load(SerializerFor(R"({"Name": {"en-US": "Front", "fr-FR": "Face"}, "AutoFocus": true})"));
  EXPECT_EQ(Preset->Name, "Front");
  EXPECT_TRUE(Preset->bSmartOrigin);
  EXPECT_TRUE(Preset->bAutoFocus);

  // This load reuses the same preset, so AutoFocus, absent from the text, must keep the true that
  // the first load put there.
  Preset->Load(SerializerFor(R"({"Name": "Side", "SmartOrigin": false})"));
  EXPECT_EQ(Preset->Name, "Side");
  EXPECT_FALSE(Preset->bSmartOrigin);
  EXPECT_TRUE(Preset->bAutoFocus);
}

TEST(CameraPresetTest, SaveWritesOneFieldPerHeldValue) {
  struct Case {
    std::vector<float> Values;
    const char* Expected;
  };
  // The number of curve fields follows the number of values: none for an empty list, three for {1,
  // 2, 3}. Thirteen values still give twelve fields, because index 12 has no curve name.
  const Case Cases[] = {
      {{}, R"({"Name":"Top","SmartOrigin":true,"AutoFocus":false})"},
      {{1, 2, 3}, R"({"Name":"Top","SmartOrigin":true,"AutoFocus":false,"Yaw":1,"Pitch":2,"TargetX":3})"},
      {std::vector<float>(13, 0.5f),
       R"({"Name":"Top","SmartOrigin":true,"AutoFocus":false,"Yaw":0.5,"Pitch":0.5,"TargetX":0.5,"TargetY":0.5,)"
       R"("TargetZ":0.5,"FocalLength":0.5,"Distance":0.5,"FocusOffset":0.5,"Aperture":0.5,"SubjectPitch":0.5,)"
       R"("SubjectYaw":0.5,"SubjectRoll":0.5})"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Values.size());
    UCameraPreset* Preset = NewObject<UCameraPreset>();
    Preset->Name = "Top";
    Preset->bSmartOrigin = true;
    Preset->Values = C.Values;
    USerializer* Serializer = NewObject<USerializer>();
    Preset->Save(Serializer);
    // Comparing the condensed text checks the order of the fields and the form of the numbers as
    // well as the values; 1.0f has to come out as 1.
    EXPECT_EQ(kelvo::json::WriteCondensed(*Serializer->GetRootObject()), C.Expected);
    Preset->MarkAsGarbage();
  }
}

// ---- the content's Load and Save events ----

class UTestLevelScript : public UObject {
  KELVO_CLASS(UTestLevelScript, UObject)
 public:
  static void RegisterFunctions(UClass& Class) {
    Class.AddFunction<bool(UObject*, const USerializer*)>("Load", [](UObject*, const USerializer* Serializer) {
      bool bValue = false;
      // A null serializer, a missing field and a stored false all give false, so a true result
      // proves that the serializer reached this function with its data.
      return Serializer && Serializer->ReadBool("Answer", bValue) && bValue;
    });
    Class.AddFunction<bool(UObject*, USerializer*)>("Save", [](UObject*, USerializer* Serializer) {
      Serializer->WriteBool("Saved", true);
      return true;
    });
  }
};
KELVO_IMPLEMENT_CLASS(UTestLevelScript, "TestLevelScript", "/Script/KELVOTests")

TEST(KelvoObjectInterfaceTest, CallsTheContentEventsAndFailsWithoutThem) {
  UObject* Script = NewObject<UTestLevelScript>();
  // A serializer is used here simply as an object that answers neither event.
  UObject* Plain = NewObject<USerializer>();
  USerializer* Serializer = SerializerFor(R"({"Answer": true})");

  EXPECT_TRUE(IKelvoObjectInterface::Execute_Load(Script, Serializer));
  EXPECT_TRUE(IKelvoObjectInterface::Execute_Save(Script, Serializer));
  bool bSaved = false;
  // Save wrote into the same serializer that Load read from, so the new field can be read back
  // beside the old one.
  EXPECT_TRUE(Serializer->ReadBool("Saved", bSaved) && bSaved);

  // An object without the events and a null object both report failure through the return value.
  EXPECT_FALSE(IKelvoObjectInterface::Execute_Load(Plain, Serializer));
  EXPECT_FALSE(IKelvoObjectInterface::Execute_Save(Plain, Serializer));
  EXPECT_FALSE(IKelvoObjectInterface::Execute_Load(nullptr, Serializer));
  EXPECT_FALSE(IKelvoObjectInterface::Execute_Save(nullptr, Serializer));
  Script->MarkAsGarbage();
}

// ---- hub operations ----

// Stand in for the KELVO pawn and player controller, answering the content
// events the hub asks for the live camera.
class ATestCameraPawn : public APawn {
  KELVO_CLASS(ATestCameraPawn, APawn)
 public:
  static void RegisterFunctions(UClass& Class) {
    // The pawn answers for auto focus but registers nothing for smart origin, which the test using
    // it expects to come out false.
    Class.AddFunction<bool(UObject*)>("GetIsAutoFocusing", [](UObject*) { return true; });
  }
};
KELVO_IMPLEMENT_CLASS(ATestCameraPawn, "TestCameraPawn", "/Script/KELVOTests")

class ATestCameraController : public APlayerController {
  KELVO_CLASS(ATestCameraController, APlayerController)
 public:
  static void RegisterFunctions(UClass& Class) {
    // These three values are what the test with this controller expects back from the hub, in the
    // same order.
    Class.AddFunction<std::vector<float>(UObject*)>("GetCurrentCameraSettings", [](UObject*) {
      return std::vector<float>{1, 2, 3};
    });
  }
};
KELVO_IMPLEMENT_CLASS(ATestCameraController, "TestCameraController", "/Script/KELVOTests")

class ATestCameraGameMode : public AKelvoGameModeBase {
  KELVO_CLASS(ATestCameraGameMode, AKelvoGameModeBase)
 public:
  ATestCameraGameMode() {
    PlayerControllerClass = ATestCameraController::StaticClass();
    DefaultPawnClass = ATestCameraPawn::StaticClass();
  }
};
KELVO_IMPLEMENT_CLASS(ATestCameraGameMode, "TestCameraGameMode", "/Script/KELVOTests")

bool IsGuidText(const FString& Id) {
  // Accepts exactly 32 upper-case hexadecimal digits, without dashes or braces. The casts matter
  // because the character functions are undefined for negative char values.
  if (Id.size() != 32) return false;
  for (char C : Id)
    if (!std::isxdigit(static_cast<unsigned char>(C)) || std::islower(static_cast<unsigned char>(C))) return false;
  return true;
}

// Gives a test a started engine, its hub and a broadcast counter. gtest builds a new fixture
// object for each test, so presets made in one test do not show up in the engine of the next.
class HubPresetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with a null Hub.
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Hub = Engine.Hub();
    ASSERT_NE(Hub, nullptr);
    // Subscribing after the start leaves start-up broadcasts out of the count.
    Hub->OnSettingsChanged.AddLambda([this] { ++Compositions; });
  }
  // Reaches the record of a single level, for arranging or inspecting state that the hub's own
  // getters report without naming a level.
  FKelvoSettings& Level(ESettingsLevelEnum SettingsLevel) { return Hub->AccessLevel(SettingsLevel); }

  FKelvoTestEngine Engine;
  // Borrowed from Engine, so it is valid only while the fixture's engine lives.
  UKelvoSubsystem* Hub = nullptr;
  int Compositions = 0;
};

TEST_F(HubPresetTest, CreatingTheSameNameTwiceGivesTwoPresets) {
  std::vector<float> Values{1, 2, 3};
  // The last two arguments are smart origin and auto focus. The two calls pass opposite flags and
  // different levels, so a mix-up between the presets would show. The name is not a key: "Front"
  // twice yields two ids.
  const FString First = Hub->CreateNewCameraPreset("Front", Values, ESettingsLevelEnum::SL_User, true, false);
  const FString Second = Hub->CreateNewCameraPreset("Front", Values, ESettingsLevelEnum::SL_Default, false, true);
  EXPECT_TRUE(IsGuidText(First)) << First;
  EXPECT_TRUE(IsGuidText(Second)) << Second;
  EXPECT_NE(First, Second);
  EXPECT_EQ(Compositions, 2);
  EXPECT_EQ(Hub->GetCameraPresets().Num(), 2u);

  // Looking the preset up by a lower-cased id checks that ids are matched without regard to case.
  UCameraPreset* InUser = Hub->GetCameraPreset(kelvo::str::ToLower(First));
  ASSERT_NE(InUser, nullptr);
  EXPECT_EQ(InUser->GetOuter(), Hub);
  EXPECT_EQ(InUser->Name, "Front");
  EXPECT_EQ(InUser->Values, Values);
  EXPECT_TRUE(InUser->bSmartOrigin);
  EXPECT_FALSE(InUser->bAutoFocus);
  UCameraPreset* InDefault = Hub->GetCameraPreset(Second);
  ASSERT_NE(InDefault, nullptr);
  EXPECT_TRUE(InDefault->bUserDefined) << "made by the hub, whatever the level";
  EXPECT_TRUE(Level(ESettingsLevelEnum::SL_Default).CameraPresets.Contains(Second));
  EXPECT_EQ(Hub->GetCameraPreset("unknown"), nullptr);
}

TEST_F(HubPresetTest, DeleteRemovesByIdIgnoringCaseAndRecomposesOnlyWhenFound) {
  const FString Id = Hub->CreateNewCameraPreset("Side", {}, ESettingsLevelEnum::SL_Enterprise, false, false);
  // Creating the preset has already broadcast once, so the count restarts here to cover deletions
  // alone.
  Compositions = 0;

  EXPECT_FALSE(Hub->DeleteCameraPreset("unknown", ESettingsLevelEnum::SL_Enterprise));
  EXPECT_FALSE(Hub->DeleteCameraPreset(Id, ESettingsLevelEnum::SL_User)) << "another level does not hold it";
  EXPECT_EQ(Compositions, 0);
  EXPECT_NE(Hub->GetCameraPreset(Id), nullptr);

  EXPECT_TRUE(Hub->DeleteCameraPreset(kelvo::str::ToLower(Id), ESettingsLevelEnum::SL_Enterprise));
  EXPECT_EQ(Compositions, 1);
  EXPECT_EQ(Hub->GetCameraPreset(Id), nullptr);
}

TEST_F(HubPresetTest, UpdateChangesOnlyTheUserLevelsPresets) {
  const FString ReadOnlyId = Hub->CreateNewCameraPreset("Shared", {1}, ESettingsLevelEnum::SL_Default, false, false);
  const FString UserId = Hub->CreateNewCameraPreset("Mine", {1}, ESettingsLevelEnum::SL_User, false, false);
  Compositions = 0;

  // The call takes no level and its result is not used, so a refused update is recognised by the
  // unchanged preset and the missing broadcast.
  Hub->UpdateCameraPreset(ReadOnlyId, {5, 6}, true, true);
  UCameraPreset* Shared = Hub->GetCameraPreset(ReadOnlyId);
  EXPECT_EQ(Shared->Values, (std::vector<float>{1}));
  EXPECT_FALSE(Shared->bSmartOrigin || Shared->bAutoFocus);
  EXPECT_EQ(Compositions, 0);

  Hub->UpdateCameraPreset(UserId, {5, 6}, true, true);
  // The preset is looked up again after the update, so the test does not depend on whether the
  // object was changed in place or replaced.
  UCameraPreset* Mine = Hub->GetCameraPreset(UserId);
  EXPECT_EQ(Mine->Values, (std::vector<float>{5, 6}));
  EXPECT_TRUE(Mine->bSmartOrigin && Mine->bAutoFocus);
  // The name and the user-defined mark are not parameters of the update and must survive it.
  EXPECT_EQ(Mine->Name, "Mine");
  EXPECT_TRUE(Mine->bUserDefined);
  EXPECT_EQ(Compositions, 1);
}

TEST_F(HubPresetTest, CurrentCameraSettingsWithoutAnAnsweringController) {
  // Both flags start as true, so finding them false proves that the call writes its outputs even
  // when it has no camera to ask.
  bool bSmartOrigin = true;
  bool bAutoFocus = true;
  EXPECT_TRUE(Hub->GetCurrentCameraSettings(bSmartOrigin, bAutoFocus).empty())
      << "the engine's own controller has no camera values";
  EXPECT_FALSE(bSmartOrigin || bAutoFocus);

  // Without a game world the call must still return an empty list and clear the flags. Auto focus
  // is set again first because the previous call left it false.
  CachedGameWorld.Reset();
  bAutoFocus = true;
  EXPECT_TRUE(Hub->GetCurrentCameraSettings(bSmartOrigin, bAutoFocus).empty());
  EXPECT_FALSE(bSmartOrigin || bAutoFocus);
}

TEST(HubCameraTest, CurrentCameraSettingsComeFromTheKelvoControllerAndPawn) {
  // The game mode has to be given when the engine is constructed, so this test builds its own
  // engine instead of using the fixture. Each flag starts at the opposite of its expected result.
  FKelvoTestEngine Engine("", ATestCameraGameMode::StaticClass());
  ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
  bool bSmartOrigin = true;
  bool bAutoFocus = false;
  EXPECT_EQ(Engine.Hub()->GetCurrentCameraSettings(bSmartOrigin, bAutoFocus), (std::vector<float>{1, 2, 3}));
  EXPECT_TRUE(bAutoFocus);
  EXPECT_FALSE(bSmartOrigin);
}

TEST_F(HubPresetTest, AnimationsAreCreatedAsCurrentAndFoundByIdOrIndex) {
  EXPECT_EQ(Hub->GetCurrentAnimation(), nullptr);
  EXPECT_EQ(Hub->GetCurrentAnimationIndex(), -1);

  UKelvoAnimation* First = Hub->CreateNewAnimation(ESettingsLevelEnum::SL_User);
  UKelvoAnimation* Second = Hub->CreateNewAnimation(ESettingsLevelEnum::SL_User);
  ASSERT_TRUE(First && Second);
  EXPECT_EQ(Compositions, 2);
  EXPECT_TRUE(First->bUserDefined);
  EXPECT_EQ(First->GetOuter(), Hub);
  // Creating an animation also makes it current, so the current id now belongs to the second one,
  // at index 1.
  const FString SecondId = Hub->GetCurrentAnimationID();
  EXPECT_TRUE(IsGuidText(SecondId)) << SecondId;
  EXPECT_EQ(Hub->GetCurrentAnimation(), Second);
  EXPECT_EQ(Hub->GetCurrentAnimationIndex(), 1);
  EXPECT_EQ(Hub->GetAnimation(kelvo::str::ToLower(SecondId)), Second);
  EXPECT_EQ(Hub->GetAnimations().Num(), 2u);

  // The map lists its keys in the order of insertion, so the front key is the first animation's
  // id.
  const FString FirstId = Hub->GetAnimations().GetKeys().front();
  Compositions = 0;
  Hub->SetCurrentAnimationID(kelvo::str::ToLower(SecondId), ESettingsLevelEnum::SL_User);
  EXPECT_EQ(Compositions, 0) << "the same id in other letters changes nothing";
  Hub->SetCurrentAnimationID(FirstId, ESettingsLevelEnum::SL_User);
  EXPECT_EQ(Compositions, 1);
  EXPECT_EQ(Hub->GetCurrentAnimation(), First);
  EXPECT_EQ(Hub->GetCurrentAnimationIndex(), 0);
}

TEST_F(HubPresetTest, DeleteAnimationClearsTheLevelsCurrentIdIgnoringCase) {
  UKelvoAnimation* Animation = Hub->CreateNewAnimation(ESettingsLevelEnum::SL_User);
  const FString Id = Hub->GetCurrentAnimationID();
  // Storing the id in lower case makes the deletion compare without regard to case before it can
  // clear the level's current animation.
  Level(ESettingsLevelEnum::SL_User).CurrentAnimation = kelvo::str::ToLower(Id);
  Compositions = 0;

  // This animation has the hub as its outer but was not added to a level, so the outer alone must
  // not be enough for a deletion.
  UKelvoAnimation* Stranger = NewObject<UKelvoAnimation>(Hub);
  Hub->DeleteAnimation(Stranger, ESettingsLevelEnum::SL_User);
  Hub->DeleteAnimation(nullptr, ESettingsLevelEnum::SL_User);
  EXPECT_EQ(Compositions, 0) << "an animation the composition does not hold is ignored";

  Hub->DeleteAnimation(Animation, ESettingsLevelEnum::SL_User);
  EXPECT_EQ(Compositions, 1);
  EXPECT_EQ(Hub->GetAnimation(Id), nullptr);
  // The field must be set to an empty string, not unset; an unset field would read as "unset"
  // here.
  EXPECT_EQ(Level(ESettingsLevelEnum::SL_User).CurrentAnimation.value_or("unset"), "");
  EXPECT_EQ(Hub->GetCurrentAnimation(), nullptr);
  EXPECT_EQ(Hub->GetCurrentAnimationIndex(), -1);
}

TEST_F(HubPresetTest, DeleteAnimationKeepsAnotherLevelsCurrentId) {
  UKelvoAnimation* Animation = Hub->CreateNewAnimation(ESettingsLevelEnum::SL_Default);
  const FString Id = Hub->GetCurrentAnimationID();
  Level(ESettingsLevelEnum::SL_User).CurrentAnimation = "other";
  // The animation lives in the default level while the deletion names the user level, so neither
  // the animation nor the user level's current id may change.
  Hub->DeleteAnimation(Animation, ESettingsLevelEnum::SL_User);
  EXPECT_EQ(Level(ESettingsLevelEnum::SL_User).CurrentAnimation.value_or(""), "other");
  EXPECT_NE(Hub->GetAnimation(Id), nullptr) << "the user level never held it";
}

TEST_F(HubPresetTest, ContentReachesTheOperationsByName) {
  const std::optional<FString> Id =
      Hub->CallFunctionByName<FString(FString, std::vector<float>, ESettingsLevelEnum, bool, bool)>(
          "CreateNewCameraPreset", FString("Top"), std::vector<float>{4}, ESettingsLevelEnum::SL_User, false, true);
  // The optional tells whether the call by name was answered; the operation's own result is inside
  // it.
  ASSERT_TRUE(Id.has_value());
  const std::optional<UCameraPreset*> Preset =
      Hub->CallFunctionByName<UCameraPreset*(const FString&)>("GetCameraPreset", *Id);
  ASSERT_TRUE(Preset.has_value());
  EXPECT_EQ(*Preset, Hub->GetCameraPreset(*Id));

  const std::optional<UKelvoAnimation*> Animation =
      Hub->CallFunctionByName<UKelvoAnimation*(ESettingsLevelEnum)>("CreateNewAnimation", ESettingsLevelEnum::SL_User);
  // Two checks are needed, since an answered call could still return a null animation.
  ASSERT_TRUE(Animation.has_value() && *Animation);
  EXPECT_EQ(Hub->CallFunctionByName<std::int32_t()>("GetCurrentAnimationIndex"), 0);
  EXPECT_TRUE((*Animation)
                  ->CallFunctionByName<void(const std::vector<float>&, bool, bool)>(
                      "CreateKeyframe", std::vector<float>{7}, false, false));
  // The keyframe value 7 must come back as the first value. Using at() turns an empty list into an
  // exception instead of a read past its end.
  EXPECT_EQ((*Animation)->CallFunctionByName<std::vector<float>()>("GetValues")->at(0), 7.0f);
}

}  // namespace
