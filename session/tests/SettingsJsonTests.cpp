/*
 * Checks how render jobs and settings records pass between JSON text and their C++ fields. Text is
 * parsed by a USerializer, which a record then reads from, while written records are compared with
 * the exact text expected. Reading mostly merges into what the record already holds, so several
 * tests start from a prepared record and check what survives. Each test builds its own serializers
 * and shares no state with the others.
 */
#include <gtest/gtest.h>

#include "engine/object/WeakObjectPtr.h"
#include "session/KelvoSettings.h"
#include "session/RenderJob.h"
#include "session/Serializer.h"
#include "session/presets/CameraPreset.h"

namespace {

// Dereferences the root object, so the serializer must have one. Comparing the result as text pins
// the order of the keys as well as their values.
FString Condensed(const USerializer& Serializer) { return kelvo::json::WriteCondensed(*Serializer.GetRootObject()); }

// Reads `json` into `job` and returns the job.
FRenderJob ReadJob(const FString& Json, FRenderJob Job = FRenderJob()) {
  TStrongObjectPtr<USerializer> Serializer(NewObject<USerializer>());
  // EXPECT rather than ASSERT: gtest's fatal assertions return without a value, which a function
  // that returns a job cannot do.
  EXPECT_TRUE(Serializer->LoadFromString(Json)) << Json;
  EXPECT_TRUE(Job.LoadFromSerializer(Serializer.Get(), nullptr));
  return Job;
}

TEST(RenderJobJsonTest, ConversionsOfTypeResolutionAndFrameRate) {
  FRenderJob Movie;
  Movie.Type = ERenderJobTypeEnum::RT_MOVIE;
  // An empty optional means that the field must still be unset after reading. The starting type
  // matters because a text without a valid "Type" leaves it as it was.
  struct Case {
    const char* Json;
    bool bStartAsMovie;
    ERenderJobTypeEnum Type;
    TOptional<int> ResX, ResY, FrameRate;
    TOptional<bool> AlphaMask;
    TOptional<FString> Preset;
  };
  // Halves round away from zero in a resolution: 1280.5 gives 1281 and -2.5 gives -3. Each side
  // converts by itself, so "a" or 1e20, which no int can hold, leaves the width unset while the
  // height is still read; a list of one number sets neither. A frame rate is cut instead, 29.97 to
  // 29. It is read for movies only, the alpha mask and camera preset for stills only.
  const Case Cases[] = {
      {R"({"Type": "still"})", true, ERenderJobTypeEnum::RT_STILL, {}, {}, {}, {}, {}},
      {R"({"Type": "Picture"})", true, ERenderJobTypeEnum::RT_MOVIE, {}, {}, {}, {}, {}},
      {R"({"Type": "MOVIE"})", false, ERenderJobTypeEnum::RT_MOVIE, {}, {}, {}, {}, {}},
      {R"({"Resolution": [1280]})", false, ERenderJobTypeEnum::RT_STILL, {}, {}, {}, {}, {}},
      {R"({"Resolution": [1280.5, 720]})", false, ERenderJobTypeEnum::RT_STILL, 1281, 720, {}, {}, {}},
      {R"({"Resolution": ["a", 720]})", false, ERenderJobTypeEnum::RT_STILL, {}, 720, {}, {}, {}},
      {R"({"Resolution": [1e20, -2.5]})", false, ERenderJobTypeEnum::RT_STILL, {}, -3, {}, {}, {}},
      {R"({"FrameRate": 29.97})", true, ERenderJobTypeEnum::RT_MOVIE, {}, {}, 29, {}, {}},
      {R"({"FrameRate": 29.97, "AlphaMask": true, "CameraPresetToApply": "P"})",
       false,
       ERenderJobTypeEnum::RT_STILL,
       {},
       {},
       {},
       true,
       "P"},
      {R"({"FrameRate": 24, "AlphaMask": true, "CameraPresetToApply": "P"})",
       true,
       ERenderJobTypeEnum::RT_MOVIE,
       {},
       {},
       24,
       {},
       {}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Json);
    // ReadJob takes its job by value, so Movie stays unchanged for the next case.
    const FRenderJob Job = ReadJob(C.Json, C.bStartAsMovie ? Movie : FRenderJob());
    EXPECT_EQ(Job.Type, C.Type);
    EXPECT_EQ(Job.ResX, C.ResX);
    EXPECT_EQ(Job.ResY, C.ResY);
    EXPECT_EQ(Job.FrameRate, C.FrameRate);
    EXPECT_EQ(Job.bAlphaMask, C.AlphaMask);
    EXPECT_EQ(Job.CameraPresetToApply, C.Preset);
  }
}

TEST(RenderJobJsonTest, OutputFileIsNormalisedAndMissingKeysMerge) {
  FRenderJob Job;
  Job.Name = "Kept";
  Job.bPathTracer = true;
  // In the raw literal the doubled backslashes are JSON escapes: the parsed path holds single
  // ones, and these become forward slashes. The name and path tracer set above have no key here
  // and must survive.
  Job = ReadJob(R"({"OutputFile": "C:\\renders\\shot.png", "Enabled": "false"})", Job);
  EXPECT_EQ(Job.OutputFile, FString("C:/renders/shot.png"));
  EXPECT_FALSE(Job.bEnabled) << "booleans convert as the engine's JSON values do";
  EXPECT_EQ(Job.Name, FString("Kept"));
  EXPECT_TRUE(Job.bPathTracer);
  // A null serializer is refused with false, not dereferenced.
  EXPECT_FALSE(FRenderJob().LoadFromSerializer(nullptr, nullptr));
}

TEST(RenderJobJsonTest, WrittenWithAndWithoutHeader) {
  FRenderJob Job;
  Job.Name = "Job Name";
  Job.CameraPresetToApply = "CURRENT";
  TStrongObjectPtr<USerializer> Serializer(NewObject<USerializer>());
  Job.WriteToSerializer(Serializer.Get(), true);
  // The size was never set, yet it is written as 1920 by 1080, whereas the unset alpha mask and
  // output file get no key at all.
  EXPECT_EQ(Condensed(*Serializer.Get()),
            R"({"Name":"Job Name","Type":"Still","Enabled":true,"Resolution":[1920,1080],"PathTracer":false,)"
            R"("AutoFrame":false,"CameraPresetToApply":"CURRENT","Settings":{"ModelFile":null,"Name":null,)"
            R"("LightRigs":null,"Animations":null,"CameraPresets":null,"Materials":null}})");

  // Without the header the reader keeps the type of the job it reads into.
  TStrongObjectPtr<USerializer> Headless(NewObject<USerializer>());
  FRenderJob Still;
  Still.bAlphaMask = true;
  Still.WriteToSerializer(Headless.Get(), false);
  const FString Text = Condensed(*Headless.Get());
  EXPECT_EQ(Text.find("\"Type\""), FString::npos);
  // The search includes the opening quote of a value because the nested "Settings" still writes
  // "Name":null; looking for the key alone would find that one.
  EXPECT_EQ(Text.find("\"Name\":\""), FString::npos);
  FRenderJob Movie;
  Movie.Type = ERenderJobTypeEnum::RT_MOVIE;
  EXPECT_TRUE(Movie.LoadFromSerializer(Headless.Get(), nullptr));
  EXPECT_EQ(Movie.Type, ERenderJobTypeEnum::RT_MOVIE);
  EXPECT_FALSE(Movie.bAlphaMask.has_value()) << "a movie ignores the still's alpha mask";

  FRenderJob MovieOut;
  MovieOut.Type = ERenderJobTypeEnum::RT_MOVIE;
  MovieOut.FrameRate = 25;
  MovieOut.ResX = 640;
  TStrongObjectPtr<USerializer> MovieText(NewObject<USerializer>());
  MovieOut.WriteToSerializer(MovieText.Get(), true);
  // Each side falls back separately: a width of 640 with no height gives [640,1080]. The name was
  // never set, so even the header leaves it out.
  EXPECT_EQ(Condensed(*MovieText.Get()),
            R"({"Type":"Movie","Enabled":true,"Resolution":[640,1080],"PathTracer":false,"FrameRate":25,)"
            R"("Settings":{"ModelFile":null,"Name":null,"LightRigs":null,"Animations":null,"CameraPresets":null,)"
            R"("Materials":null}})");
}

TEST(SettingsJsonTest, EmptyRecordPrintsInTheSystemLayout) {
  TStrongObjectPtr<USerializer> Serializer(NewObject<USerializer>());
  FKelvoSettings().WriteToSerializer(Serializer.Get());
  // The layout has CRLF line ends, a tab for each level and a blank after the colon. Comparing the
  // whole text also shows that unset scalars such as "CurrentScene" get no key, while these six
  // print null.
  EXPECT_EQ(Serializer->ToString(),
            "{\r\n\t\"ModelFile\": null,\r\n\t\"Name\": null,\r\n\t\"LightRigs\": null,\r\n\t\"Animations\": null,"
            "\r\n\t\"CameraPresets\": null,\r\n\t\"Materials\": null\r\n}");
}

TEST(SettingsJsonTest, ScalarsAndScenesRead) {
  TStrongObjectPtr<USerializer> Serializer(NewObject<USerializer>());
  ASSERT_TRUE(Serializer->LoadFromString(
      R"({"ModelFile": "m.glb", "CurrentScene": "SceneHDR:HDR", "ShowLights": false, "LightRigs": null,)"
      R"( "Scenes": {"SceneHDR:HDR": {"Name": "HDR", "Settings": {"CurrentHDR": "SceneHDR:Grey"}},)"
      R"( "Bad": {"Name": "x"}, "Worse": 3}})"));
  FKelvoSettings Record;
  // Scenes are replaced, not merged, so this entry must be gone after the reading.
  Record.Scenes.Add("Old", FJsonObject());
  // "CurrentHDR" occurs only inside a scene's settings, which must not reach the record's own
  // field.
  Record.CurrentHDR = FName("Kept:Row");
  EXPECT_TRUE(Record.LoadFromSerializer(Serializer.Get(), nullptr));
  EXPECT_EQ(Record.ModelFile, FString("m.glb"));
  EXPECT_EQ(Record.CurrentScene, FName("SceneHDR:HDR"));
  EXPECT_EQ(Record.CurrentHDR, FName("Kept:Row"));
  EXPECT_EQ(Record.ShowLights, false);
  // Of the three scenes one is kept: "Bad" has no "Settings" and "Worse" is no object. The
  // assertions here are fatal because the result of Find is dereferenced below.
  ASSERT_EQ(Record.Scenes.Num(), 1u);
  // The lookup ignores case.
  ASSERT_NE(Record.Scenes.Find("scenehdr:hdr"), nullptr);
  FString Hdr;
  // The stored value is the scene's inner "Settings" object, since "CurrentHDR" is found directly
  // on it.
  EXPECT_TRUE(Record.Scenes.Find("SceneHDR:HDR")->TryGetStringField("CurrentHDR", Hdr));
  EXPECT_EQ(Hdr, "SceneHDR:Grey");

  // A record that names no scenes still loses the old ones.
  TStrongObjectPtr<USerializer> Empty(NewObject<USerializer>());
  Record.LoadFromSerializer(Empty.Get(), nullptr);
  EXPECT_TRUE(Record.Scenes.IsEmpty());
}

}  // namespace

namespace {

// A still's "CurrentCameraPreset" becomes its own camera only in a job read
// for an unattended run with an outer to own it.
TEST(RenderJobJsonTest, AJobFileCameraIsBuiltOnlyForAnUnattendedRunUnderItsOuter) {
  const FString Json =
      R"({"Type": "Still", "CameraPresetToApply": "current", "CurrentCameraPreset": {"Name": "Saved", "Yaw": 30}})";
  // Any UObject can serve as the outer; a serializer is simply one at hand.
  TStrongObjectPtr<UObject> Outer(NewObject<USerializer>());
  struct FCase {
    const char* Label;
    UObject* Outer;
    bool bUnattended;
    bool bBuilt;
  };
  const FCase Cases[] = {
      {"unattended with an outer", Outer.Get(), true, true},
      {"attended", Outer.Get(), false, false},
      {"unattended without an outer", nullptr, true, false},
  };
  for (const FCase& Case : Cases) {
    TStrongObjectPtr<USerializer> Serializer(NewObject<USerializer>());
    ASSERT_TRUE(Serializer->LoadFromString(Json));
    FRenderJob Job;
    ASSERT_TRUE(Job.LoadFromSerializer(Serializer.Get(), Case.Outer, Case.bUnattended)) << Case.Label;
    // Compares presence with expectation in both directions, so a camera built without need fails
    // as well. The reading itself succeeds in all three cases.
    ASSERT_EQ(Job.TempCameraPreset != nullptr, Case.bBuilt) << Case.Label;
    if (Job.TempCameraPreset) {
      EXPECT_EQ(Job.TempCameraPreset->GetOuter(), Case.Outer) << Case.Label;
      EXPECT_TRUE(Job.TempCameraPreset->bUserDefined) << Case.Label;
    }
  }
}

}  // namespace
