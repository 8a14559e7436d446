/*
 * Checks how the HDR scene's level script writes its light settings into a scene's JSON, and that
 * its module and class are registered. Each fixture test seeds a serializer with a root object,
 * calls the script's writer or loader, and compares the whole root as text, so the order of
 * members counts as well as their values. Script and serializer are made anew for each test.
 */
#include "model/scenes/HDRLevelScriptActor.h"

#include <gtest/gtest.h>

#include "engine/framework/Module.h"
#include "engine/json/JsonValue.h"
#include "session/Serializer.h"

namespace {

// The content's level scripts call the protected writers; so does this one.
class AHDRLevelScriptForTest : public AHDRLevelScriptActor {
  KELVO_CLASS(AHDRLevelScriptForTest, AHDRLevelScriptActor)

 public:
  using AHDRLevelScriptActor::LoadFromSerializer;
  using AHDRLevelScriptActor::WriteToSerializer;
};

}  // namespace

KELVO_IMPLEMENT_CLASS(AHDRLevelScriptForTest, "HDRLevelScriptForTest", "/Script/Scene_HDR_Tests")

namespace {

class HDRLevelScript : public ::testing::Test {
 protected:
  void SetUp() override {
    Script = NewObject<AHDRLevelScriptForTest>();
    Serializer = NewObject<USerializer>();
  }
  void UseScene(const char* Json) { Serializer->SetRootObject(kelvo::json::ParseObject(Json)); }
  // Members come out in insertion order, which the expected strings below depend on.
  FString Scene() const { return kelvo::json::WriteCondensed(*Serializer->GetRootObject()); }

  AHDRLevelScriptForTest* Script = nullptr;
  USerializer* Serializer = nullptr;
};

TEST_F(HDRLevelScript, RowsAccumulateAndTheLastWrittenIsCurrent) {
  UseScene("{}");
  Script->WriteToSerializer(Serializer, "P:A", 1, 2, 3);
  Script->WriteToSerializer(Serializer, "P:B", 4, 5, 6);
  // A second write to a row replaces its values in place: P:A goes from 1, 2, 3 to 7, 8, 9 and
  // stays ahead of P:B.
  Script->WriteToSerializer(Serializer, "P:A", 7, 8, 9);
  EXPECT_EQ(Scene(), R"({"CurrentHDR":"P:A","HDR":{"P:A":{"Intensity":7,"Height":8,"Rotation":9},)"
                     R"("P:B":{"Intensity":4,"Height":5,"Rotation":6}}})");
  EXPECT_EQ(Serializer->GetCurrentObject(), Serializer->GetRootObject()) << "the scene object is current again";
}

TEST_F(HDRLevelScript, NoneEmptyOrNoSerializerWriteNothing) {
  UseScene(R"({"CurrentHDR":"P:A","Other":1})");
  // The id is compared with None ignoring case, so "nOnE" also means no row.
  for (const char* Id : {"", "None", "nOnE"}) Script->WriteToSerializer(Serializer, Id, 1, 2, 3);
  Script->WriteToSerializer(nullptr, "P:B", 1, 2, 3);
  EXPECT_EQ(Scene(), R"({"CurrentHDR":"P:A","Other":1})");
}

TEST_F(HDRLevelScript, AnHdrMemberThatIsNotAnObjectIsReplaced) {
  UseScene(R"({"HDR":5,"Keep":true})");
  Script->WriteToSerializer(Serializer, "P:A", 1.5f, 170, -90);
  // HDR keeps its place ahead of Keep although its value 5 was replaced; CurrentHDR is new and
  // goes to the end.
  EXPECT_EQ(Scene(), R"({"HDR":{"P:A":{"Intensity":1.5,"Height":170,"Rotation":-90}},"Keep":true,"CurrentHDR":"P:A"})");
}

TEST_F(HDRLevelScript, LoadingChangesNothing) {
  UseScene(R"({"CurrentHDR":"P:A","HDR":{"P:A":{"Intensity":1}}})");
  const FString Before = Scene();
  Script->LoadFromSerializer(Serializer);
  Script->LoadFromSerializer(nullptr);
  EXPECT_EQ(Scene(), Before);
}

TEST(SceneHDRModule, RegistersItselfAndItsClassInItsPackage) {
  const FName Name("Scene_HDR");
  ASSERT_TRUE(FModuleManager::Get().IsModuleRegistered(Name));
  EXPECT_NE(FModuleManager::Get().LoadModule(Name), nullptr);
  EXPECT_TRUE(FModuleManager::Get().UnloadModule(Name));
  EXPECT_EQ(AHDRLevelScriptActor::StaticClass()->GetPathName(), "/Script/Scene_HDR.HDRLevelScriptActor");
}

}  // namespace
