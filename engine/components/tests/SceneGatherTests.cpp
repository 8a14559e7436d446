/*
 * Gathers small worlds and compares the result with values worked out by hand. The fixture gives
 * each test a fresh world; its helpers spawn an actor with one mesh, add a triangle and gather
 * from a given or default view. The tests cover geometry, visibility, materials, light units, the
 * camera, the sky image and stencil layers. One of them carries the scene on through the
 * rasteriser, and the sky test writes a small image to the temporary directory.
 */
#include "engine/components/SceneGather.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>

#include "engine/framework/Actor.h"
#include "engine/framework/LightActors.h"
#include "engine/framework/LightComponent.h"
#include "engine/framework/ProceduralMeshComponent.h"
#include "engine/framework/World.h"
#include "engine/image/Material.h"
#include "engine/image/Texture.h"
#include "engine/renderer/MaterialResolve.h"
#include "engine/renderer/raster/Rasterizer.h"

namespace kelvo::renderer {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

class SceneGatherTest : public ::testing::Test {
 protected:
  void SetUp() override { World = NewObject<UWorld>(nullptr, FName("GatherWorld")); }
  void TearDown() override {
    // The world is marked before collecting, so that this collection can reclaim it and the next
    // test does not start with the old one alive.
    World->MarkAsGarbage();
    CollectGarbage();
  }

  // The mesh is made the root before the transform is set, so moving the actor moves the mesh.
  // Callers can reach the actor again through GetOwner.
  UProceduralMeshComponent* AddMesh(const FTransform& Where) {
    AActor* Actor = World->SpawnActor<AActor>();
    UProceduralMeshComponent* Mesh = Actor->AddComponent<UProceduralMeshComponent>("Mesh");
    Actor->SetRootComponent(Mesh);
    Mesh->RegisterComponent();
    Actor->SetActorTransform(Where);
    return Mesh;
  }
  // Returns void because ASSERT_TRUE leaves the function with a bare return. The triangle lies in
  // the XY plane with legs of 10 and normals along +Z. Colours and tangents are passed empty so
  // that tests can check they are left out of the scene.
  static void AddTriangle(UProceduralMeshComponent* Mesh, int32 Section) {
    ASSERT_TRUE(Mesh->CreateMeshSection_LinearColor(Section, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {0, 1, 2},
                                                    {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {{0, 0}, {1, 0}, {0, 1}}, {}, {},
                                                    {}, {}, {}, false));
  }

  FRenderScene Gather(const FMinimalViewInfo& View = {}) {
    FRenderScene Scene;
    // EXPECT rather than ASSERT, since this function returns a value. After a failure the caller
    // carries on with an empty scene.
    EXPECT_TRUE(GatherRenderScene(*World, View, Scene));
    return Scene;
  }

  UWorld* World = nullptr;
};

TEST_F(SceneGatherTest, SectionsComeInWorldSpaceWithTheirStencilAndShadowFlag) {
  // Rotation, translation and scale all differ from the identity, so a step left out or done in
  // the wrong order shifts the second vertex away from (100, 20, 0).
  UProceduralMeshComponent* Mesh = AddMesh(FTransform(FRotator(0, 90, 0), {100, 0, 0}, {2, 1, 1}));
  AddTriangle(Mesh, 0);
  // Without this switch the stencil value set on the next line would be gathered as 0.
  Mesh->SetRenderCustomDepth(true);
  Mesh->SetCustomDepthStencilValue(1);
  Mesh->SetCastShadow(false);
  const FRenderScene Scene = Gather();
  ASSERT_EQ(Scene.Meshes.size(), 1u);
  const FRenderMesh& M = Scene.Meshes[0];
  // (10, 0, 0) scaled by 2 on X then turned 90 degrees: (0, 20, 0), then moved by 100 on X.
  EXPECT_NEAR(M.Positions[1].X, 100.0f, 1e-3f);
  EXPECT_NEAR(M.Positions[1].Y, 20.0f, 1e-3f);
  EXPECT_NEAR(M.Normals[0].Z, 1.0f, 1e-5f);
  EXPECT_EQ(M.Indices, (std::vector<uint32>{0, 1, 2}));
  EXPECT_EQ(M.Stencil, 1);
  EXPECT_FALSE(M.bCastShadow);
  // No material was set on the section, and a null material maps to -1 instead of an entry in the
  // list.
  EXPECT_EQ(M.MaterialIndex, -1);
  EXPECT_TRUE(M.Tangents.empty()) << "default tangents mean none were given";
  EXPECT_TRUE(M.Colors.empty()) << "all-white vertex colours are left out";
}

TEST_F(SceneGatherTest, NormalsFollowTheInverseTransposeOfANonUniformScale) {
  UProceduralMeshComponent* Mesh = AddMesh(FTransform(FRotator(), {0, 0, 0}, {1, 4, 1}));
  // The triangle's real plane does not matter here, because the gatherer transforms the given
  // normals and does not derive them from the positions.
  const FVector N = FVector(1, 1, 0).GetSafeNormal();
  ASSERT_TRUE(Mesh->CreateMeshSection_LinearColor(0, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {0, 1, 2}, {N, N, N}, {}, {},
                                                  {}, {}, {}, {}, false));
  const FRenderScene Scene = Gather();
  ASSERT_EQ(Scene.Meshes.size(), 1u);
  // A plane x + y = c stretched 4x along Y becomes x + y/4 = c: normal along (1, 0.25).
  const FVec3f G = Scene.Meshes[0].Normals[0];
  // Scaling the normal like a position would give a ratio of 4 and leaving it unscaled would give
  // 1, so this one check tells the three cases apart.
  EXPECT_NEAR(G.Y / G.X, 0.25f, 1e-4f);
  EXPECT_NEAR(Length(G), 1.0f, 1e-5f);
}

// Five sections are made and one survives. Each of the other four is ruled out by a different
// switch, so a count of 2 means one of those checks has stopped working.
TEST_F(SceneGatherTest, HiddenSectionsComponentsAndActorsAreLeftOut) {
  UProceduralMeshComponent* Shown = AddMesh(FTransform());
  AddTriangle(Shown, 0);
  AddTriangle(Shown, 1);
  Shown->SetMeshSectionVisible(1, false);
  UProceduralMeshComponent* HiddenComp = AddMesh(FTransform());
  AddTriangle(HiddenComp, 0);
  HiddenComp->SetVisibility(false);
  UProceduralMeshComponent* HiddenActor = AddMesh(FTransform());
  AddTriangle(HiddenActor, 0);
  // Hides the owner and leaves the component itself visible, so only the test on the actor can
  // exclude this mesh.
  HiddenActor->GetOwner()->SetActorHiddenInGame(true);
  UProceduralMeshComponent* Unregistered = AddMesh(FTransform());
  AddTriangle(Unregistered, 0);
  Unregistered->UnregisterComponent();
  EXPECT_EQ(Gather().Meshes.size(), 1u);
}

TEST_F(SceneGatherTest, MaterialsResolveThroughTheChainAndAreShared) {
  UMaterial* Parent = NewObject<UMaterial>(GetTransientPackage(), FName("M_Parent"));
  Parent->BlendMode = EBlendMode::BLEND_Masked;
  Parent->bTwoSided = true;
  Parent->ShadingModel = EMaterialShadingModel::MSM_SpecularGlossiness;
  // These values are set on the parent alone, so finding them in the result shows that the lookup
  // goes past the instance.
  Parent->Defaults.Scalars.Add("AlphaCutoff", 0.3f);
  Parent->Defaults.Scalars.Add("GlossinessFactor", 0.25f);
  Parent->Defaults.Vectors.Add("BaseColor", {0.5f, 0.25f, 1.0f, 1.0f});
  UTexture2D* Tex = UTexture2D::CreateTransient(2, 2);
  UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Parent, GetTransientPackage());
  // Roughness is set on the instance and not on the parent, which covers the near end of the
  // chain.
  Instance->SetScalarParameterValue("RoughnessFactor", 0.7f);
  Instance->SetTextureParameterValue("NormalMap", Tex);
  // One vector carries both parts: the first two numbers are the offset (0.5, 0.25) and the last
  // two the scale (2, 3).
  Instance->SetVectorParameterValue("NormalMapOffsetAndScale", {0.5f, 0.25f, 2.0f, 3.0f});
  Instance->SetScalarParameterValue("NormalMapRotation", 1.5f);

  // The material is resolved on its own first, so a failure here is not confused with one in the
  // gathering below.
  const FRenderMaterial R = ResolveRenderMaterial(*Instance);
  EXPECT_EQ(R.BlendMode, EBlendMode::BLEND_Masked);
  EXPECT_TRUE(R.bTwoSided);
  EXPECT_EQ(R.ShadingModel, EShadingModel::SpecularGlossiness);
  EXPECT_FLOAT_EQ(R.AlphaCutoff, 0.3f);
  EXPECT_FLOAT_EQ(R.Glossiness, 0.25f);
  EXPECT_FLOAT_EQ(R.Roughness, 0.7f);
  EXPECT_FLOAT_EQ(R.BaseColor.G, 0.25f);
  EXPECT_FLOAT_EQ(R.Metallic, 1.0f) << "not in the chain: the default stays";
  EXPECT_EQ(R.NormalMap.Texture, Tex);
  EXPECT_FLOAT_EQ(R.NormalMap.Transform.Offset.Y, 0.25f);
  EXPECT_FLOAT_EQ(R.NormalMap.Transform.Scale.X, 2.0f);
  EXPECT_FLOAT_EQ(R.NormalMap.Transform.Rotation, 1.5f);
  // No base colour texture was given at either level, so the slot must test as empty even though
  // the colour itself is set.
  EXPECT_FALSE(R.BaseColorMap);

  UProceduralMeshComponent* A = AddMesh(FTransform());
  AddTriangle(A, 0);
  AddTriangle(A, 1);
  // Both sections use the same instance. The gatherer looks materials up by pointer, so it must
  // produce one entry that both meshes index.
  A->SetMaterial(0, Instance);
  A->SetMaterial(1, Instance);
  const FRenderScene Scene = Gather();
  ASSERT_EQ(Scene.Meshes.size(), 2u);
  EXPECT_EQ(Scene.Materials.size(), 1u);
  EXPECT_EQ(Scene.Meshes[0].MaterialIndex, 0);
  EXPECT_EQ(Scene.Meshes[1].MaterialIndex, 0);
}

TEST_F(SceneGatherTest, LightsConvertTheirUnitsToSceneRadiance) {
  // A pitch of -90 points the light's forward axis straight down, which the direction check below
  // reads as Z = -1.
  ADirectionalLight* Sun = World->SpawnActor<ADirectionalLight>(nullptr, FVector(0, 0, 0), FRotator(-90, 0, 0));
  Sun->GetDirectionalLightComponent()->SetIntensity(10.0f);
  APointLight* Bulb = World->SpawnActor<APointLight>(nullptr, FVector(0, 0, 300), FRotator());
  Bulb->GetPointLightComponent()->SetIntensityUnits(ELightUnits::Candelas);
  Bulb->GetPointLightComponent()->SetIntensity(100.0f);
  // The uneven colour shows that each channel is scaled by itself: green at 0.5 must carry the
  // radiance of 50 candelas, and blue none.
  Bulb->GetPointLightComponent()->SetLightColor({1, 0.5f, 0, 1});
  ASpotLight* Spot = World->SpawnActor<ASpotLight>(nullptr, FVector(0, 0, 300), FRotator(-90, 0, 0));
  Spot->GetSpotLightComponent()->SetIntensityUnits(ELightUnits::Lumens);
  // About 1256.6 lumens over the full sphere of 4 pi come back to 100 candelas, so the spot must
  // match the point light above. Its cone angles do not enter the conversion.
  Spot->GetSpotLightComponent()->SetIntensity(4.0f * kPi * 100.0f);  // 100 cd
  Spot->GetSpotLightComponent()->SetInnerConeAngle(10.0f);
  Spot->GetSpotLightComponent()->SetOuterConeAngle(30.0f);
  ARectLight* Panel = World->SpawnActor<ARectLight>(nullptr, FVector(0, 0, 300), FRotator(-90, 0, 0));
  Panel->GetRectLightComponent()->SetIntensityUnits(ELightUnits::Candelas);
  Panel->GetRectLightComponent()->SetIntensity(100.0f);
  // 100 x 50 cm is half a square metre, so the panel's 100 candelas become 200 nits.
  Panel->GetRectLightComponent()->SetSourceWidth(100.0f);
  Panel->GetRectLightComponent()->SetSourceHeight(50.0f);
  // A fifth light that must not appear; the count of four below depends on its being skipped.
  APointLight* Off = World->SpawnActor<APointLight>(nullptr, FVector(0, 0, 300), FRotator());
  Off->GetPointLightComponent()->SetAffectsWorld(false);

  const FRenderScene Scene = Gather();
  // Asserted rather than expected, because the indices below would run past the end of a shorter
  // list. They also rely on lights being gathered in the order they were spawned.
  ASSERT_EQ(Scene.Lights.size(), 4u);
  const FRenderLight& D = Scene.Lights[0];
  EXPECT_EQ(D.Type, ERenderLightType::Directional);
  EXPECT_NEAR(D.Direction.Z, -1.0f, 1e-5f);
  EXPECT_NEAR(D.Radiance.R, 10.0f / kPi, 1e-4f);
  const FRenderLight& P = Scene.Lights[1];
  EXPECT_EQ(P.Type, ERenderLightType::Point);
  // The value is about 318310, where neighbouring floats lie roughly 0.03 apart, so a tolerance of
  // 1 allows for rounding and still catches a wrong factor.
  EXPECT_NEAR(P.Radiance.R, 100.0f * 10000.0f / kPi, 1.0f);
  EXPECT_NEAR(P.Radiance.G, 50.0f * 10000.0f / kPi, 1.0f);
  EXPECT_FLOAT_EQ(P.Radiance.B, 0.0f);
  EXPECT_NEAR(P.Position.Z, 300.0f, 1e-3f);
  const FRenderLight& S = Scene.Lights[2];
  EXPECT_EQ(S.Type, ERenderLightType::Spot);
  EXPECT_NEAR(S.Radiance.R, P.Radiance.R, 1.0f) << "lumens of a spot count like a point light's";
  EXPECT_NEAR(S.InnerConeAngle, 10.0f * kPi / 180.0f, 1e-5f);
  EXPECT_NEAR(S.OuterConeAngle, 30.0f * kPi / 180.0f, 1e-5f);
  const FRenderLight& R = Scene.Lights[3];
  // The radiance is 200 / pi, about 63.66. Times the 5000 square centimetres of the panel it
  // returns to about 318310.
  EXPECT_EQ(R.Type, ERenderLightType::Rect);
  // Radiance times area is the same intensity a point light of 100 cd has.
  EXPECT_NEAR(R.Radiance.R * R.Width * R.Height, P.Radiance.R, 5.0f);
}

TEST_F(SceneGatherTest, CameraComesFromTheView) {
  FMinimalViewInfo View;
  View.Location = {10, 20, 30};
  // A yaw of 90 turns forward from +X to +Y and right from +Y to -X, while up stays +Z. The three
  // axis checks below follow from this.
  View.Rotation = FRotator(0, 90, 0);
  View.FOV = 60.0f;
  View.ProjectionMode = ECameraProjectionMode::Orthographic;
  View.OrthoWidth = 300.0f;
  View.PostProcessBlendWeight = 1.0f;
  View.PostProcessSettings.bOverride_AutoExposureBias = true;
  // Negative on purpose: the other post-process values are cut off at 0, and the bias must not be.
  View.PostProcessSettings.AutoExposureBias = -1.5f;
  const FRenderCamera C = Gather(View).Camera;
  EXPECT_NEAR(C.Forward.Y, 1.0f, 1e-5f);
  EXPECT_NEAR(C.Right.X, -1.0f, 1e-5f);
  EXPECT_NEAR(C.Up.Z, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(C.Position.Y, 20.0f);
  EXPECT_FLOAT_EQ(C.HorizontalFovDegrees, 60.0f);
  EXPECT_TRUE(C.bOrthographic);
  EXPECT_FLOAT_EQ(C.OrthoWidth, 300.0f);
  EXPECT_FLOAT_EQ(C.ExposureBias, -1.5f);
  EXPECT_EQ(C.ApertureFStop, 0.0f) << "a plain camera is a pinhole";
}

TEST_F(SceneGatherTest, TheLensAndTheSwitchedOnPostProcessComeFromTheView) {
  FMinimalViewInfo View;
  // All three lens values have to be positive and finite before any of them is taken, so the later
  // checks break them one at a time.
  View.FocalLength = 85.0f;
  View.Aperture = 1.8f;
  View.FocusDistance = 250.0f;
  // Half weight halves the post-process strengths but must leave the lens values as they are.
  View.PostProcessBlendWeight = 0.5f;
  // S refers into View, so changes made through it further down are seen by the next Gather.
  FPostProcessSettings& S = View.PostProcessSettings;
  S.BloomIntensity = 2.0f, S.SceneFringeIntensity = 3.0f, S.LensFlareIntensity = 1.0f, S.VignetteIntensity = 0.4f;
  // Values that are not switched on draw nothing.
  FRenderCamera C = Gather(View).Camera;
  EXPECT_FLOAT_EQ(C.FocalLengthMm, 85.0f);
  EXPECT_FLOAT_EQ(C.ApertureFStop, 1.8f);
  EXPECT_FLOAT_EQ(C.FocusDistance, 250.0f);
  // The strengths are set but their switches are off, so the result has to be neutral while the
  // lens above still comes through.
  EXPECT_TRUE(C.PostProcess.IsNeutral());
  S.bOverride_BloomIntensity = S.bOverride_SceneFringeIntensity = S.bOverride_LensFlareIntensity = true;
  S.bOverride_VignetteIntensity = true;
  C = Gather(View).Camera;
  EXPECT_FLOAT_EQ(C.PostProcess.BloomIntensity, 1.0f) << "weighted by the blend weight";
  // 3 * 0.5; the scene fringe setting arrives under the name ChromaticAberration.
  EXPECT_FLOAT_EQ(C.PostProcess.ChromaticAberration, 1.5f);
  EXPECT_FLOAT_EQ(C.PostProcess.LensFlareIntensity, 0.5f);
  EXPECT_FLOAT_EQ(C.PostProcess.VignetteIntensity, 0.2f);
  // No focus distance (focus off), or a value that is not a number: no depth of field.
  View.FocusDistance = 0.0f;
  EXPECT_EQ(Gather(View).Camera.ApertureFStop, 0.0f);
  // The distance is restored first, so the next check can fail only because of the aperture.
  View.FocusDistance = 250.0f;
  // A comparison with NaN is false, so the aperture fails the greater-than-zero test and the lens
  // is refused as a whole.
  View.Aperture = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(Gather(View).Camera.ApertureFStop, 0.0f);
  // The four switches are still on here, so only the zero weight can make the result neutral.
  View.PostProcessBlendWeight = 0.0f;
  EXPECT_TRUE(Gather(View).Camera.PostProcess.IsNeutral());
}

// A 4 x 2 Radiance HDR file of one colour (flat scanlines).
FString WriteHdr(const char* Name, uint8 R, uint8 G, uint8 B, uint8 E) {
  const std::filesystem::path Path = std::filesystem::path(::testing::TempDir()) / Name;
  std::ofstream F(Path, std::ios::binary);
  // The size line puts the height first and stores rows from the top, which is why the second row
  // counts as the lower half of the sky.
  F << "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 4\n";
  // Eight pixels of four bytes fill the 4 x 2 image. Scanlines this narrow are not run-length
  // encoded in the format, so plain pixels are enough.
  for (int I = 0; I < 8; ++I) F << char(R) << char(G) << char(B) << char(E);
  return Path.string();
}

TEST_F(SceneGatherTest, SkyLightCubemapBecomesTheEnvironment) {
  UTextureCube* Cube = NewObject<UTextureCube>(GetTransientPackage(), FName("Sky"));
  // The shared exponent 129 stands for a factor of 2 and the mantissa 128 for one half, so each
  // channel decodes to 0.5 * 2 = 1.
  Cube->SourceFile = WriteHdr("kelvo_gather_sky.hdr", 128, 128, 128, 129);  // 1.0 in each channel
  Cube->SRGB = false;
  AActor* Actor = World->SpawnActor<AActor>();
  USkyLightComponent* Sky = Actor->AddComponent<USkyLightComponent>("Sky");
  Sky->RegisterComponent();
  // A sky light with another source type is passed over, so its cubemap would not be read.
  Sky->SourceType = ESkyLightSourceType::SpecifiedCubemap;
  Sky->SetCubemap(Cube);
  Sky->SetIntensity(2.0f);
  Sky->SetSourceCubemapAngle(45.0f);
  // With a height of 2 the blackening starts at row (2 + 1) / 2 = 1, which leaves row 0 lit.
  Sky->bLowerHemisphereIsBlack = true;
  const FRenderScene Scene = Gather();
  ASSERT_TRUE(Scene.Environment.IsValid());
  EXPECT_EQ(Scene.Environment.Width, 4);
  EXPECT_FLOAT_EQ(Scene.Environment.Intensity, 2.0f);
  EXPECT_FLOAT_EQ(Scene.Environment.RotationDegrees, 45.0f);
  // Still 1 and not 2: the intensity travels beside the pixels and is not multiplied into them.
  EXPECT_NEAR((*Scene.Environment.Pixels)[0].R, 1.0f, 1e-5f);
  // Index 4 is the first pixel of the second row, as the image is 4 wide.
  EXPECT_FLOAT_EQ((*Scene.Environment.Pixels)[4].R, 0.0f) << "the lower half is black";

  // The same world is gathered again with only this option changed. Gathering must still succeed,
  // since a missing environment is not an error.
  FGatherOptions NoSky;
  NoSky.bSkyLightEnvironment = false;
  FRenderScene Without;
  ASSERT_TRUE(GatherRenderScene(*World, FMinimalViewInfo(), Without, NoSky));
  EXPECT_FALSE(Without.Environment.IsValid());

  // The gatherer reads the file on each call, so changing the path on the same cube is enough to
  // test a failed load.
  Cube->SourceFile = (std::filesystem::path(::testing::TempDir()) / "kelvo_gather_missing.hdr").string();
  EXPECT_FALSE(Gather().Environment.IsValid()) << "an unreadable file leaves no environment, and no failure";
}

TEST_F(SceneGatherTest, GatheredSubjectRendersIntoTheStencilLayer) {
  UProceduralMeshComponent* Mesh = AddMesh(FTransform(FRotator(), {0, 0, 0}));
  // A wall facing the camera at -X.
  ASSERT_TRUE(Mesh->CreateMeshSection_LinearColor(0, {{0, -50, 50}, {0, 50, 50}, {0, 50, -50}, {0, -50, -50}},
                                                  {0, 1, 2, 0, 2, 3}, std::vector<FVector>(4, FVector(-1, 0, 0)), {},
                                                  {}, {}, {}, {}, {}, false));
  // The stencil has to pass from the component through the gathered mesh to the image, and it
  // starts as a custom-depth value.
  Mesh->SetRenderCustomDepth(true);
  Mesh->SetCustomDepthStencilValue(1);
  FMinimalViewInfo View;
  View.Location = {-300, 0, 0};
  // At a distance of 300 a 60 degree view is about 346 wide, so the 100 wide wall covers roughly 9
  // of the 32 columns. The centre pixel falls on it and the corner well outside.
  View.FOV = 60.0f;
  FRenderScene Scene;
  ASSERT_TRUE(GatherRenderScene(*World, View, Scene));
  FRenderSettings Settings;
  Settings.Width = 32;
  Settings.Height = 32;
  FRenderedImage Img;
  FString Error;
  ASSERT_TRUE(FRasterizer().Render(Scene, Settings, Img, Error)) << Error;
  // Row 16, column 16, just beside the middle of the image and well inside the wall.
  EXPECT_EQ(Img.Stencil[16 * 32 + 16], 1);
  // The top left pixel sees no mesh, so it must keep the stencil's background value of 0.
  EXPECT_EQ(Img.Stencil[0], 0);
}

}  // namespace
}  // namespace kelvo::renderer

namespace kelvo::renderer {
namespace {

TEST_F(SceneGatherTest, AStencilLayerMarksItsActorsOnly) {
  UProceduralMeshComponent* Subject = AddMesh(FTransform());
  AddTriangle(Subject, 0);
  // The wanted name stands second, so the search has to look beyond the first layer.
  Subject->GetOwner()->Layers = {FName("Props"), FName("subjectlayer")};  // names compare without case
  UProceduralMeshComponent* Other = AddMesh(FTransform());
  AddTriangle(Other, 0);
  Other->SetRenderCustomDepth(true);
  // Any nonzero value would do; it gives the layer pass something it must overwrite with 0.
  Other->SetCustomDepthStencilValue(5);

  FRenderScene ByDepth;
  ASSERT_TRUE(GatherRenderScene(*World, FMinimalViewInfo(), ByDepth));
  ASSERT_EQ(ByDepth.Meshes.size(), 2u);
  // The first mesh has its layers but no custom depth, so without the option its layers must have
  // no effect.
  EXPECT_EQ(ByDepth.Meshes[0].Stencil, 0);
  EXPECT_EQ(ByDepth.Meshes[1].Stencil, 5);

  FGatherOptions Options;
  // Only this option differs from the gathering above, so the stencils change from 0 and 5 to 1
  // and 0.
  Options.StencilLayer = FName("SubjectLayer");
  FRenderScene ByLayer;
  ASSERT_TRUE(GatherRenderScene(*World, FMinimalViewInfo(), ByLayer, Options));
  ASSERT_EQ(ByLayer.Meshes.size(), 2u);
  EXPECT_EQ(ByLayer.Meshes[0].Stencil, 1);
  // The mesh stays in the scene with stencil 0: a layer marks meshes and does not filter them.
  EXPECT_EQ(ByLayer.Meshes[1].Stencil, 0);
}

}  // namespace
}  // namespace kelvo::renderer
