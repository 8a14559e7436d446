/*
 * Runs a hub inside a test engine, lets it write render jobs to a package file and reads that file
 * back as JSON to see what each job became. The fixture signs a user in but leaves the subject to
 * the tests, since one of them checks the hub's answer without one. The tests change the hub's
 * current scene, HDR and camera state and then compare it with what the jobs that left those
 * choices open were given.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Paths.h"
#include "engine/framework/World.h"
#include "engine/json/JsonValue.h"
#include "model/SubjectActor.h"
#include "session/KelvoSubsystem.h"
#include "session/Serializer.h"
#include "session/tests/KelvoTestEngine.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

namespace {

using kelvo::test::FKelvoTestEngine;

// One triangle with its buffer inline.
constexpr const char* TriangleGltf = R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
  "nodes": [{"mesh": 0}], "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                 "min": [0, 0, 0], "max": [10, 10, 0]},
                {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
  "buffers": [{"byteLength": 44,
    "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAAAgQQAAAAAAAAAAAAAAAAAAIEEAAAAAAAABAAIAAAA="}]})";

class CloudJobPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Hub = Engine.Hub();
    ASSERT_NE(Hub, nullptr);
    FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserUID("uid-7");
    FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserCompany("Acme");
  }
  // Returns void because the ASSERT macros leave a function with a plain return.
  void AddSubject() {
    ModelFile = (Engine.GetSavedDir() / "triangle.gltf").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before ImportScene reads it.
    std::ofstream(ModelFile) << TriangleGltf;
    auto* Subject = Engine.GetWorld()->SpawnActor<ASubjectActor>();
    ASSERT_NE(Subject, nullptr);
    ASSERT_FALSE(Subject->ImportScene(ModelFile, false).empty());
    Hub->SetCurrentSubject(Subject);
  }
  static TSharedPtr<FJsonObject> Read(const FString& Path) {
    USerializer* Serializer = NewObject<USerializer>();
    return Serializer->LoadFromFile(Path) ? Serializer->GetRootObject() : nullptr;
  }
  static std::vector<TSharedPtr<FJsonObject>> Renderings(const FJsonObject& Package) {
    std::vector<TSharedPtr<FJsonObject>> Out;
    const std::vector<TSharedPtr<FJsonValue>>* Array = nullptr;
    // A package without the array gives an empty list, so a check of the number of jobs fails
    // instead of a null pointer being followed.
    if (Package.TryGetArrayField("Renderings", Array))
      for (const TSharedPtr<FJsonValue>& Each : *Array) Out.push_back(Each->AsObject());
    return Out;
  }
  static FString SettingsString(const FJsonObject& Rendering, const char* Key) {
    const TSharedPtr<FJsonObject>* Settings = nullptr;
    // The marker stays when the settings object or the key is absent, which keeps a missing value
    // apart from one written as an empty string.
    FString Value = "<unset>";
    if (Rendering.TryGetObjectField("Settings", Settings)) (*Settings)->TryGetStringField(Key, Value);
    return Value;
  }

  // Made anew with the fixture for each test, so subjects and hub settings do not carry over. Hub
  // points into what it runs.
  FKelvoTestEngine Engine;
  UKelvoSubsystem* Hub = nullptr;
  FString ModelFile;
};

TEST_F(CloudJobPackageTest, WithoutASubjectNothingIsWritten) {
  EXPECT_EQ(Hub->CreateApiJsonFile({FRenderJob()}), "");
  EXPECT_FALSE(std::filesystem::exists(Engine.GetSavedDir() / "CloudJobs"));
}

TEST_F(CloudJobPackageTest, JobsAreCompletedWithTheCurrentModelSceneHdrAndCamera) {
  AddSubject();
  const FString PresetId =
      Hub->CreateNewCameraPreset("Front", std::vector<float>(12, 1.0f), ESettingsLevelEnum::SL_User, false, false);
  // After the composition the preset made: it would choose its own.
  FKelvoSubsystemTestAccess::SetCurrentSceneRowName(*Hub, FName("SceneHDR:HDR"));
  FKelvoSubsystemTestAccess::SetCurrentHdrRowID(*Hub, FName("SceneHDR:Studio"));
  FRenderJob Current;
  Current.Name = "current";
  // No preset has this id, so the package has to carry the camera itself, whereas the next job
  // names a preset that exists.
  Current.CameraPresetToApply = "current";
  FRenderJob Named;
  Named.Name = "named";
  Named.CameraPresetToApply = PresetId;
  // A scene the job names itself has to win over the hub's current one, and as it is not the HDR
  // scene, the job gets no HDR.
  Named.Settings.CurrentScene = FName("Scene_FlatBackground:FlatBackground");
  FRenderJob Movie;
  Movie.Name = "movie";
  Movie.Type = ERenderJobTypeEnum::RT_MOVIE;
  // A path that differs from the subject's, to show that it is replaced.
  Movie.Settings.ModelFile = "/elsewhere/other.glb";

  const FString Path = Hub->CreateApiJsonFile({Current, Named, Movie});
  ASSERT_FALSE(Path.empty());
  const FString Saved = FPaths::ProjectSavedDir();
  EXPECT_TRUE(Path.starts_with(Saved + "CloudJobs/CloudJob_")) << Path;
  EXPECT_TRUE(Path.ends_with("/API.json")) << Path;

  const TSharedPtr<FJsonObject> Package = Read(Path);
  ASSERT_NE(Package, nullptr);
  const std::vector<FString> Keys = Package->Values.GetKeys();
  // Compared as a list, so the order of the top-level fields counts too.
  EXPECT_EQ(Keys, (std::vector<FString>{"uid", "Company", "Renderings"}));
  const std::vector<TSharedPtr<FJsonObject>> Jobs = Renderings(*Package);
  ASSERT_EQ(Jobs.size(), 3u);
  for (const TSharedPtr<FJsonObject>& Job : Jobs)
    EXPECT_EQ(SettingsString(*Job, "ModelFile"), FPaths::ConvertRelativePathToFull(ModelFile))
        << "always the subject's";

  EXPECT_EQ(SettingsString(*Jobs[0], "CurrentScene"), "SceneHDR:HDR");
  EXPECT_EQ(SettingsString(*Jobs[0], "CurrentHDR"), "SceneHDR:Studio") << "the HDR scene found by its row id";
  EXPECT_TRUE(Jobs[0]->HasField("CurrentCameraPreset"));
  EXPECT_EQ(SettingsString(*Jobs[1], "CurrentScene"), "Scene_FlatBackground:FlatBackground");
  EXPECT_EQ(SettingsString(*Jobs[1], "CurrentHDR"), "<unset>") << "not the HDR scene";
  EXPECT_FALSE(Jobs[1]->HasField("CurrentCameraPreset")) << "its preset exists";
  EXPECT_FALSE(Jobs[2]->HasField("CurrentCameraPreset")) << "movies never carry one";

  const FString Second = Hub->CreateApiJsonFile({Current});
  EXPECT_NE(FPaths::GetPath(Second), FPaths::GetPath(Path)) << "each package gets its own folder";
}

TEST_F(CloudJobPackageTest, APackageThatCannotBeSavedGivesNoPath) {
  AddSubject();
  // A plain file at the folder's path makes creating the folder fail, whatever rights the test
  // runs with.
  std::ofstream(Engine.GetSavedDir() / "CloudJobs") << "a file where the folder should be";
  EXPECT_EQ(Hub->CreateApiJsonFile({FRenderJob()}), "");
}

}  // namespace
