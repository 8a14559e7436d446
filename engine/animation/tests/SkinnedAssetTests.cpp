// Skeletal meshes and animations read from glTF skins and animations: the
// bones, their reference pose and bind matrices, the skinned vertices, and
// keyed poses played back between their keys. A file from the assimp test
// models is read as well when that package is installed.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/animation/AnimSequence.h"
#include "engine/animation/SkeletalMesh.h"
#include "engine/framework/AssetLoading.h"
#include "engine/framework/PackageName.h"
#include "engine/gltf/tests/TestModel.h"

namespace {

using namespace kelvo::gltf::test;

// An arm: a shoulder joint with an elbow one unit above it, a strip of four
// vertices (two follow the shoulder, two share both joints), and an
// animation "Wave" that turns the elbow a quarter turn about Z in one second
// while the shoulder steps up by one over two seconds.
std::vector<uint8> ArmBytes() {
  // Each block's offset and length are repeated in the bufferViews of ArmGltf, and the total of
  // 356 bytes in its buffer. A value added or removed here shifts every later block, so both
  // places have to change together.
  std::vector<uint8> Out;
  for (float V : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 2.f, 0.f, 1.f, 2.f, 0.f}) AppendFloat(Out, V);  // 0..47
  // Two triangles sharing the edge between vertices 1 and 2, as 16-bit indices.
  for (uint16 I : {0, 1, 2, 1, 3, 2}) AppendU16(Out, I);                                             // 48..59
  // Four joint slots per vertex, counted in the skin's joint list: 0 is the shoulder and 1 the
  // elbow, not the node numbers 1 and 2.
  for (uint16 J : {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}) AppendU16(Out, J);               // 60..91
  // The last two vertices carry weights that add up to 4 instead of 1, so the loader's scaling
  // shows in the result: 2 and 2, then 1 and 3.
  for (float W : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 2.f, 2.f, 0.f, 0.f, 1.f, 3.f, 0.f, 0.f})
    AppendFloat(Out, W);  // 92..155
  // Inverse binds: identity, then a translation by -1 in Y (column-major).
  for (float V : {1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f}) AppendFloat(Out, V);
  // The -1 is element 13, the Y translation of a column-major matrix. It undoes the elbow's rest
  // position one unit up.
  for (float V : {1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, -1.f, 0.f, 1.f}) AppendFloat(Out, V);
  // 156..283; key times 284..291, elbow rotations 292..323, shoulder times 324..331, translations 332..355
  for (float T : {0.f, 1.f}) AppendFloat(Out, T);
  // The sine and cosine of 45 degrees. A quaternion holds half the angle, so (0, 0, H, H) in x, y,
  // z, w order is a 90 degree turn about Z.
  const float H = std::sqrt(0.5f);
  for (float V : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, H, H}) AppendFloat(Out, V);
  // The shoulder has its own key times, ending a second after the elbow's, so the two tracks
  // differ in length.
  for (float T : {0.f, 2.f}) AppendFloat(Out, T);
  for (float V : {0.f, 0.f, 0.f, 0.f, 1.f, 0.f}) AppendFloat(Out, V);
  return Out;
}

// The glTF text around those bytes, with the skin's joint list open so that a test can break it.
// Node 0 carries the mesh and the skin but is no joint, which leaves the shoulder, its child, as a
// root bone.
FString ArmGltf(const FString& Joints = "[1, 2]") {
  // The text is a format string: the first %s takes the joint list, the second the encoded buffer.
  // A literal percent sign in the JSON would have to be doubled.
  return kelvo::str::Printf(R"({
  "asset": {"version": "2.0"},
  "scenes": [{"nodes": [0]}],
  "nodes": [{"name": "Arm", "mesh": 0, "skin": 0, "children": [1]},
            {"name": "Shoulder", "children": [2]},
            {"name": "Elbow", "translation": [0, 1, 0]}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "JOINTS_0": 2, "WEIGHTS_0": 3}, "indices": 1}]}],
  "skins": [{"name": "ArmSkin", "inverseBindMatrices": 4, "joints": %s}],
  "animations": [{"name": "Wave",
    "samplers": [{"input": 5, "output": 6}, {"input": 7, "output": 8, "interpolation": "STEP"}],
    "channels": [{"sampler": 0, "target": {"node": 2, "path": "rotation"}},
                 {"sampler": 1, "target": {"node": 1, "path": "translation"}}]}],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"},
    {"bufferView": 1, "componentType": 5123, "count": 6, "type": "SCALAR"},
    {"bufferView": 2, "componentType": 5123, "count": 4, "type": "VEC4"},
    {"bufferView": 3, "componentType": 5126, "count": 4, "type": "VEC4"},
    {"bufferView": 4, "componentType": 5126, "count": 2, "type": "MAT4"},
    {"bufferView": 5, "componentType": 5126, "count": 2, "type": "SCALAR"},
    {"bufferView": 6, "componentType": 5126, "count": 2, "type": "VEC4"},
    {"bufferView": 7, "componentType": 5126, "count": 2, "type": "SCALAR"},
    {"bufferView": 8, "componentType": 5126, "count": 2, "type": "VEC3"}],
  "bufferViews": [
    {"buffer": 0, "byteOffset": 0, "byteLength": 48}, {"buffer": 0, "byteOffset": 48, "byteLength": 12},
    {"buffer": 0, "byteOffset": 60, "byteLength": 32}, {"buffer": 0, "byteOffset": 92, "byteLength": 64},
    {"buffer": 0, "byteOffset": 156, "byteLength": 128}, {"buffer": 0, "byteOffset": 284, "byteLength": 8},
    {"buffer": 0, "byteOffset": 292, "byteLength": 32}, {"buffer": 0, "byteOffset": 324, "byteLength": 8},
    {"buffer": 0, "byteOffset": 332, "byteLength": 24}],
  "buffers": [{"byteLength": 356, "uri": "data:application/octet-stream;base64,%s"}]
})",
                            Joints.c_str(), Base64(ArmBytes()).c_str());
}

// Mounts a temporary folder as /AnimTest/, so that an asset file written there loads by package
// path. Tests write the glTF source first, then let Asset write the JSON that names it.
class SkinnedAssetTest : public ::testing::Test {
 protected:
  // The fatal assertion ends the test here if the mount fails, since no later load could find its
  // file.
  void SetUp() override { ASSERT_TRUE(FPackageName::RegisterMountPoint("/AnimTest/", Dir.Folder() + "/")); }
  void TearDown() override { FPackageName::UnregisterMountPoint("/AnimTest/"); }
  // Writes <Name>.json naming `Source` and returns its package path.
  FString Asset(const FString& Name, const FString& Class, const FString& Extra, const FString& Source = "Arm.gltf") {
    // Extra is pasted in front of the closing brace, so it has to be empty or start with a comma:
    // with Skin given, the result reads {"Class": "SkeletalMesh", "Source": "Arm.gltf", "Skin":
    // "ArmSkin"}.
    WriteText(Dir.File(Name + ".json"), R"({"Class": ")" + Class + R"(", "Source": ")" + Source + "\"" + Extra + "}");
    return "/AnimTest/" + Name;
  }
  // Destroyed with the fixture, after TearDown has removed the mount that points at it.
  FTempDir Dir;
};

// Checks what the loader derives, beyond what it copies: bone order, parent links, the matrix
// layout and the scaled weights.
TEST_F(SkinnedAssetTest, ASkeletalMeshHasTheSkinsBonesAndVertices) {
  WriteText(Dir.File("Arm.gltf"), ArmGltf());
  const USkeletalMesh* Mesh = LoadObject<USkeletalMesh>(Asset("SK_Arm", "SkeletalMesh", R"(, "Skin": "ArmSkin")"));
  ASSERT_NE(Mesh, nullptr);
  const FReferenceSkeleton& Skeleton = Mesh->RefSkeleton;
  ASSERT_EQ(Skeleton.Bones.size(), 2u);
  EXPECT_EQ(Skeleton.Bones[0].Name, FName("Shoulder"));
  // Its parent node Arm is not in the joint list, so the climb through the ancestors ends without
  // a bone.
  EXPECT_EQ(Skeleton.Bones[0].ParentIndex, -1);
  EXPECT_EQ(Skeleton.Bones[1].Name, FName("Elbow"));
  EXPECT_EQ(Skeleton.Bones[1].ParentIndex, 0);
  EXPECT_EQ(Skeleton.FindBoneIndex("Elbow"), 1);
  EXPECT_EQ(Skeleton.RefPose[1].GetTranslation(), FVector(0, 1, 0));
  ASSERT_EQ(Mesh->InverseBindMatrices.size(), 2u);
  // Row 3 holds the translation in FMatrix, so element 13 of the file's matrix appears as M[3][1].
  EXPECT_DOUBLE_EQ(Mesh->InverseBindMatrices[1].M[3][1], -1.0);
  EXPECT_DOUBLE_EQ(Mesh->InverseBindMatrices[0].M[3][1], 0.0);
  ASSERT_EQ(Mesh->Vertices.size(), 4u);
  EXPECT_EQ(Mesh->Vertices[3], FVector(1, 2, 0));
  EXPECT_EQ(Mesh->Triangles, (std::vector<int32>{0, 1, 2, 1, 3, 2}));
  // Weights are shares: 2 and 2 become a half each, 1 and 3 a quarter and three quarters.
  EXPECT_EQ(Mesh->BoneIndices[2], (std::array<uint16, 4>{0, 1, 0, 0}));
  // Joint slots 0 and 1 of vertex 2 each weigh 2 of 4.
  EXPECT_FLOAT_EQ(Mesh->BoneWeights[2][0], 0.5f);
  EXPECT_FLOAT_EQ(Mesh->BoneWeights[3][1], 0.75f);
}

// Covers both interpolations, times outside the keys, parts without keys and a bone without a
// track.
TEST_F(SkinnedAssetTest, AnAnimationPlaysItsKeys) {
  WriteText(Dir.File("Arm.gltf"), ArmGltf());
  const UAnimSequence* Wave = LoadObject<UAnimSequence>(Asset("A_Wave", "AnimSequence", R"(, "Animation": "Wave")"));
  ASSERT_NE(Wave, nullptr);
  // The longest track decides: the elbow's keys end at 1 second, the shoulder's at 2.
  EXPECT_FLOAT_EQ(Wave->GetPlayLength(), 2.0f);
  const FTransform Rest(FVector(0, 1, 0));
  // Halfway, the elbow has turned an eighth of a turn about Z.
  const FTransform Half = Wave->EvaluateBone("Elbow", 0.5f, Rest);
  EXPECT_TRUE(Half.GetRotation().Equals(FQuat(FVector(0, 0, 1), M_PI / 4))) << Half.GetRotation().Z;
  EXPECT_EQ(Half.GetTranslation(), FVector(0, 1, 0)) << "what is not keyed stays as at rest";
  // Past its last key a track holds that key, here the full quarter turn; before its first key it
  // holds the first, here no rotation.
  EXPECT_TRUE(Wave->EvaluateBone("Elbow", 5.0f, Rest).GetRotation().Equals(FQuat(FVector(0, 0, 1), M_PI / 2)));
  EXPECT_TRUE(Wave->EvaluateBone("Elbow", -1.0f, Rest).GetRotation().Equals(FQuat::Identity()));
  // The shoulder steps: no movement until its second key.
  EXPECT_EQ(Wave->EvaluateBone("Shoulder", 1.9f, FTransform()).GetTranslation(), FVector(0, 0, 0));
  // The second key applies from its own time on, inclusive.
  EXPECT_EQ(Wave->EvaluateBone("Shoulder", 2.0f, FTransform()).GetTranslation(), FVector(0, 1, 0));
  // No track is named Wrist, so the rest pose passed in comes back.
  EXPECT_EQ(Wave->EvaluateBone("Wrist", 1.0f, Rest).GetTranslation(), FVector(0, 1, 0));
  // The animation can be chosen by number as well as by name.
  EXPECT_NE(LoadObject<UAnimSequence>(Asset("A_First", "AnimSequence", R"(, "Animation": 0)")), nullptr);
}

// Each case has to yield null rather than a partly filled object. A skin number of 1 fails because
// the file has a single skin, whose index is 0.
TEST_F(SkinnedAssetTest, SourcesThatDoNotHoldTheAssetAreRefused) {
  WriteText(Dir.File("Arm.gltf"), ArmGltf());
  // The model has three nodes, so joint 9 does not exist. A malformed skin refuses the whole
  // document, which is why an animation from this file is expected to fail too.
  WriteText(Dir.File("BadJoint.gltf"), ArmGltf("[1, 9]"));
  // The first 300 characters stop partway through the JSON, leaving its brackets open.
  WriteText(Dir.File("Broken.gltf"), ArmGltf().substr(0, 300));
  // Well-formed glTF, but with neither skin nor animation, so the default choice of index 0 has
  // nothing to pick.
  WriteText(Dir.File("NoSkin.gltf"), R"({"asset": {"version": "2.0"}, "nodes": [{"name": "Lonely"}]})");
  const struct {
    const char* Name;
    const char* Class;
    const char* Extra;
    const char* Source;
  } Cases[] = {
      {"SK_NoSuchSkin", "SkeletalMesh", R"(, "Skin": "Leg")", "Arm.gltf"},
      {"SK_SkinPastEnd", "SkeletalMesh", R"(, "Skin": 1)", "Arm.gltf"},
      {"SK_Missing", "SkeletalMesh", "", "Missing.gltf"},
      {"SK_Outside", "SkeletalMesh", "", "../Arm.gltf"},
      {"SK_BadJoint", "SkeletalMesh", "", "BadJoint.gltf"},
      {"SK_Broken", "SkeletalMesh", "", "Broken.gltf"},
      {"SK_NoSkin", "SkeletalMesh", "", "NoSkin.gltf"},
      {"A_NoSuchAnimation", "AnimSequence", R"(, "Animation": "Run")", "Arm.gltf"},
      {"A_NegativeIndex", "AnimSequence", R"(, "Animation": -1)", "Arm.gltf"},
      {"A_NoAnimation", "AnimSequence", "", "NoSkin.gltf"},
  };
  // Loads without naming an expected class, so a null result cannot come from a mismatch with a
  // requested type.
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(StaticLoadObject(nullptr, Asset(Case.Name, Case.Class, Case.Extra, Case.Source)), nullptr);
  }
  // The broken skin leaves the model readable for what does not need it.
  EXPECT_EQ(LoadObject<UAnimSequence>(Asset("A_BadJoint", "AnimSequence", "", "BadJoint.gltf")), nullptr);
}

// Reads a model not written by this test, and is skipped where the package is absent.
TEST(SkinnedAssetFileTest, TheSimpleSkinSampleReads) {
  const std::filesystem::path Sample = "/usr/share/assimp/models/glTF2/simple_skin/simple_skin.gltf";
  if (!std::filesystem::exists(Sample)) GTEST_SKIP() << "assimp-testmodels is not installed";
  FTempDir Dir;
  // Source is relative to the asset file, so the model is copied next to the JSON files written
  // below.
  std::filesystem::copy_file(Sample, Dir.File("simple_skin.gltf"));
  ASSERT_TRUE(FPackageName::RegisterMountPoint("/AnimSample/", Dir.Folder() + "/"));
  WriteText(Dir.File("SK_Simple.json"), R"({"Class": "SkeletalMesh", "Source": "simple_skin.gltf"})");
  WriteText(Dir.File("A_Simple.json"), R"({"Class": "AnimSequence", "Source": "simple_skin.gltf"})");
  const USkeletalMesh* Mesh = LoadObject<USkeletalMesh>("/AnimSample/SK_Simple");
  const UAnimSequence* Anim = LoadObject<UAnimSequence>("/AnimSample/A_Simple");
  // Done ahead of the assertions: a failing ASSERT returns at once and would leave the mount
  // registered for later tests.
  FPackageName::UnregisterMountPoint("/AnimSample/");
  ASSERT_NE(Mesh, nullptr);
  ASSERT_NE(Anim, nullptr);
  EXPECT_EQ(Mesh->RefSkeleton.Bones.size(), 2u);
  EXPECT_EQ(Mesh->RefSkeleton.Bones[1].ParentIndex, 0);
  EXPECT_EQ(Mesh->Vertices.size(), 10u);
  // Three indices per triangle, so 8 triangles.
  EXPECT_EQ(Mesh->Triangles.size(), 24u);
  ASSERT_EQ(Anim->Tracks.size(), 1u);
  // The track and the bone take their names from the same node, which is what lets an animation
  // drive the mesh.
  EXPECT_EQ(Anim->Tracks[0].BoneName, Mesh->RefSkeleton.Bones[1].Name);
  EXPECT_GT(Anim->GetPlayLength(), 0.0f);
}

}  // namespace
