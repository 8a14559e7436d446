/*
 * Checks the JSON text of a user's profile: the order of its members, that reading it back and
 * writing it again gives the same text, and the exact layout of a settings record. The tests write
 * through a serializer, and a helper reads a body back into a hub by moving the serializer's scope
 * from object to object. Content is registered before an engine starts, and the round trip uses
 * two engines in turn so that nothing carries over in the hub.
 */
#include <gtest/gtest.h>

#include "content/KelvoContent.h"
#include "session/Serializer.h"
#include "session/presets/CameraPreset.h"
#include "session/presets/KelvoAnimation.h"
#include "session/presets/KelvoLightRig.h"
#include "session/tests/KelvoTestEngine.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

namespace {

using kelvo::test::FKelvoTestEngine;

// Reads a profile body back into a hub the way the account's profile answer
// fills it: the user level, the three jobs and the sessions.
void ReadProfileBody(USerializer& Body, UKelvoSubsystem& Hub) {
  // Comes first because the user level's members lie at the root, and the scopes opened below move
  // the serializer away from it.
  Hub.AccessLevel(ESettingsLevelEnum::SL_User).LoadFromSerializer(&Body, &Hub);
  const TSharedPtr<FJsonObject> Renderings = Body.ReadObject("Renderings");
  ASSERT_TRUE(Renderings);
  // Stays open until the function returns. The inner braces close the scope of Still before Movie
  // is looked up, so both are found inside Renderings.
  FSerializerScope RenderingsScope(Body, Renderings);
  {
    FSerializerScope Still(Body, Body.ReadObject("Still"));
    Hub.StillRenderJob.LoadFromSerializer(&Body, &Hub);
  }
  {
    FSerializerScope Movie(Body, Body.ReadObject("Movie"));
    Hub.MovieRenderJob.LoadFromSerializer(&Body, &Hub);
  }
  if (const auto* Batch = Body.ReadArray("Batch")) {
    for (const TSharedPtr<FJsonValue>& Element : *Batch) {
      FSerializerScope Job(Body, Element->AsObject());
      // Appends to the hub's list without clearing it, so the hub should start with no batch jobs
      // if the result is to match the body.
      Hub.BatchRenderJobs.emplace_back().LoadFromSerializer(&Body, &Hub);
    }
  }
  // Sessions is a sibling of Renderings, whose scope is still open, so the lookup has to return to
  // the root first.
  FSerializerScope Root(Body, Body.GetRootObject());
  // The body holds null here when there are no sessions, in which case the hub's map is left
  // alone.
  if (const TSharedPtr<FJsonObject> Sessions = Body.ReadObject("Sessions")) {
    for (const auto& [Id, Value] : Sessions->Values) {
      FSerializerScope Session(Body, Value->AsObject());
      FKelvoSettings Record;
      Record.LoadFromSerializer(&Body, &Hub);
      Hub.Sessions.Add(Id, std::move(Record));
    }
  }
}

FString WriteProfileBody(UKelvoSubsystem& Hub) {
  // The strong pointer keeps the garbage collector from taking the serializer while the hub writes
  // into it.
  TStrongObjectPtr<USerializer> Body(NewObject<USerializer>());
  Hub.SaveUserSettings(Body.Get());
  return Body->ToString();
}

class ProfileBodyTest : public ::testing::Test {
 protected:
  // Runs once, before the first test body creates its engine.
  static void SetUpTestSuite() { kelvo::content::RegisterContent(); }
};

TEST_F(ProfileBodyTest, MembersComeInOrderAndSessionsAreNullWhenThereAreNone) {
  FKelvoTestEngine Engine;
  ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
  UKelvoSubsystem& Hub = *Engine.Hub();
  FKelvoSubsystemTestAccess::SignIn(Hub).SetUserUID("uid-1");
  FKelvoSubsystemTestAccess::SignIn(Hub).SetUserCompany("Acme");
  TStrongObjectPtr<USerializer> Body(NewObject<USerializer>());
  Hub.SaveUserSettings(Body.Get());
  std::vector<FString> Keys;
  // Gathered into a list so that the comparison covers the order of the members as well as their
  // presence.
  for (const auto& [Key, Value] : Body->GetRootObject()->Values) Keys.push_back(Key);
  // The account's identity goes last: a service that stores the body as sent
  // gives it back at the next sign-in.
  EXPECT_EQ(Keys, (std::vector<FString>{"Version", "ModelFile", "Name", "LightRigs", "Animations", "CameraPresets",
                                        "Materials", "Scenes", "HDR", "Analytics", "Renderings", "Sessions", "uid",
                                        "Company"}));
  EXPECT_TRUE(
      Body->ToString().ends_with("\"Sessions\": null,\r\n\t\"uid\": \"uid-1\",\r\n\t\"Company\": \"Acme\"\r\n}"));
  FString Name;
  EXPECT_TRUE(Body->ReadObject("HDR")->Values.FindRef("SceneHDR:Grey")->AsObject()->TryGetStringField("Name", Name));
  FString TotalTime;
  EXPECT_TRUE(Body->ReadObject("Analytics")->TryGetStringField("TotalTime", TotalTime));
  EXPECT_EQ(TotalTime.front(), '+') << TotalTime;
}

TEST_F(ProfileBodyTest, RoundTripKeepsTheUserLevelJobsAndSessions) {
  // Declared outside the block because the text must outlive the first engine, which is destroyed
  // before the second one starts.
  FString First;
  {
    FKelvoTestEngine Engine;
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    UKelvoSubsystem& Hub = *Engine.Hub();
    FKelvoSubsystemTestAccess::SignIn(Hub).SetUserUID("uid-1");
    FKelvoSettings& User = Hub.AccessLevel(ESettingsLevelEnum::SL_User);
    User.ModelFile = "/models/shoe.glb";
    User.CurrentHDR = FName("SceneHDR:Studio");
    User.ShowLights = false;
    auto* Preset = NewObject<UCameraPreset>(&Hub);
    Preset->Name = "Front";
    Preset->Values = {10, -5, 0, 0, 50, 45, 1600, 0, 2.8f, 0, 0, 0};
    User.CameraPresets.Add("P1", Preset);
    auto* Rig = NewObject<UKelvoLightRig>(&Hub);
    Rig->Name = "Studio rig";
    User.LightRigs.Add("R1", Rig);
    auto* Animation = NewObject<UKelvoAnimation>(&Hub);
    Animation->CreateKeyframe({0, 0, 0, 0, 0, 45, 1600, 0, 2.8f, 0, 0, 0}, false, false);
    User.Animations.Add("A1", Animation);
    FJsonObject HdrScene;
    HdrScene.SetStringField("CurrentHDR", "SceneHDR:Studio");
    User.Scenes.Add("SceneHDR:HDR", HdrScene);
    Hub.StillRenderJob.OutputFile = "/renders/still.png";
    Hub.StillRenderJob.bAlphaMask = true;
    Hub.MovieRenderJob.FrameRate = 25;
    FRenderJob& Batch = Hub.BatchRenderJobs.emplace_back();
    Batch.Name = "Batch 1";
    Batch.ResX = 800;
    FKelvoSettings Session;
    Session.Name = "Session 1";
    Session.ModelFile = "/models/boot.glb";
    Hub.Sessions.Add("S1", Session);
    Hub.StillRenders = 3;
    First = WriteProfileBody(Hub);
  }
  FKelvoTestEngine Engine;
  ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
  UKelvoSubsystem& Hub = *Engine.Hub();
  FKelvoSubsystemTestAccess::SignIn(Hub).SetUserUID("uid-1");
  // ReadProfileBody has no step of its own for this counter or for the uid, so both are set to the
  // first hub's values before the two texts are compared.
  Hub.StillRenders = 3;
  TStrongObjectPtr<USerializer> Body(NewObject<USerializer>());
  ASSERT_TRUE(Body->LoadFromString(First));
  ReadProfileBody(*Body.Get(), Hub);
  ASSERT_NE(Hub.AccessLevel(ESettingsLevelEnum::SL_User).CameraPresets.FindRef("P1"), nullptr);
  // The test never set this flag on the preset it saved, so it has to come from loading into the
  // user level.
  EXPECT_TRUE(Hub.AccessLevel(ESettingsLevelEnum::SL_User).CameraPresets.FindRef("P1")->bUserDefined);

  // TotalTime moves with the clock; the rest must come out byte for byte.
  auto WithoutTotalTime = [](FString Text) {
    // Cuts from the key up to the next carriage return, taking the value and any comma with it but
    // leaving the line break. Text without the key is returned unchanged.
    const std::size_t At = Text.find("\"TotalTime\"");
    if (At != FString::npos) Text.erase(At, Text.find('\r', At) - At);
    return Text;
  };
  EXPECT_EQ(WithoutTotalTime(WriteProfileBody(Hub)), WithoutTotalTime(First));
}

}  // namespace

namespace {

TEST_F(ProfileBodyTest, FullSettingsRecordPrintsInTheSystemLayout) {
  FKelvoTestEngine Engine;
  ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
  UKelvoSubsystem& Hub = *Engine.Hub();
  FKelvoSettings Record;
  Record.ModelFile = "m.glb";
  Record.Name = "Full";
  Record.CurrentScene = FName("SceneHDR:HDR");
  Record.CurrentHDR = FName("SceneHDR:Grey");
  Record.CurrentLightRig = "R1";
  Record.ShowLights = true;
  Record.CurrentAnimation = "A1";
  auto* Rig = NewObject<UKelvoLightRig>(&Hub);
  Rig->Name = "Rig";
  Record.LightRigs.Add("R1", Rig);
  // A null rig must be left out: the expected text has R1 and no entry for this key.
  Record.LightRigs.Add("Null", nullptr);
  auto* Animation = NewObject<UKelvoAnimation>(&Hub);
  Animation->Name = "Turn";
  // Two values fill just the first two curves, so the expected text has key lists for Yaw and
  // Pitch and none for the others. The second key is made at time 4 and prints as [ 4, 180 ].
  Animation->CreateKeyframe({0, 0}, false, false);
  Animation->SetCurrentTime(4);
  Animation->CreateKeyframe({180, 0}, false, false);
  Record.Animations.Add("A1", Animation);
  auto* Preset = NewObject<UCameraPreset>(&Hub);
  Preset->Name = "Front";
  // 1920 prints without a decimal point, while 0.1f shows its exact float value once widened to
  // double: 0.10000000149011612.
  Preset->Values = {1920, 0.1f};
  Record.CameraPresets.Add("P1", Preset);
  TStrongObjectPtr<USerializer> Serializer(NewObject<USerializer>());
  Record.WriteToSerializer(Serializer.Get());
  // The text is compared whole, including tabs and CRLF line ends. It also pins two forms of
  // emptiness: a rig without lights prints an empty array, and a record without materials prints
  // null.
  EXPECT_EQ(Serializer->ToString(),
            "{\r\n\t\"ModelFile\": \"m.glb\",\r\n\t\"Name\": \"Full\",\r\n\t\"CurrentScene\": \"SceneHDR:HDR\","
            "\r\n\t\"CurrentHDR\": \"SceneHDR:Grey\",\r\n\t\"LightRigs\":\r\n\t{\r\n\t\t\"R1\":\r\n\t\t{\r\n\t\t\t"
            "\"Name\": \"Rig\",\r\n\t\t\t\"Lights\": []\r\n\t\t}\r\n\t},\r\n\t\"CurrentLightRig\": \"R1\",\r\n\t"
            "\"ShowLights\": true,\r\n\t\"Animations\":\r\n\t{\r\n\t\t\"A1\":\r\n\t\t{\r\n\t\t\t\"Name\": \"Turn\","
            "\r\n\t\t\t\"Loop\": true,\r\n\t\t\t\"Linear\": true,\r\n\t\t\t\"SmartOrigin\": false,\r\n\t\t\t"
            "\"AutoFocus\": false,\r\n\t\t\t\"Yaw\": [\r\n\t\t\t\t[ 0, 0 ],\r\n\t\t\t\t[ 4, 180 ]\r\n\t\t\t],"
            "\r\n\t\t\t\"Pitch\": [\r\n\t\t\t\t[ 0, 0 ],\r\n\t\t\t\t[ 4, 0 ]\r\n\t\t\t]\r\n\t\t}\r\n\t},\r\n\t"
            "\"CurrentAnimation\": \"A1\",\r\n\t\"CameraPresets\":\r\n\t{\r\n\t\t\"P1\":\r\n\t\t{\r\n\t\t\t"
            "\"Name\": \"Front\",\r\n\t\t\t\"SmartOrigin\": false,\r\n\t\t\t\"AutoFocus\": false,\r\n\t\t\t"
            "\"Yaw\": 1920,\r\n\t\t\t\"Pitch\": 0.10000000149011612\r\n\t\t}\r\n\t},\r\n\t\"Materials\": null\r\n}");
}

}  // namespace
