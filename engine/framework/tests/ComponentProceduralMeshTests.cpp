/*
 * Checks procedural mesh components through a small world built anew for each test, with one actor
 * whose root is the mesh. Sections are made through one helper, then read back as buffers, boxes,
 * visibility flags and actor bounds. The last test adds a second component that shares section
 * data with the first, and tells shared from separate data by comparing pointers. Geometry is
 * given in the component's own space, while actor bounds come out in world space.
 */
#include <gtest/gtest.h>

#include "engine/framework/Actor.h"
#include "engine/framework/ProceduralMeshComponent.h"
#include "engine/framework/World.h"

namespace {

struct ProceduralMeshTest : ::testing::Test {
  UWorld* World = nullptr;
  UProceduralMeshComponent* Mesh = nullptr;

  void SetUp() override {
    World = NewObject<UWorld>(nullptr, FName("MeshWorld"));
    AActor* Actor = World->SpawnActor<AActor>();
    Mesh = Actor->AddComponent<UProceduralMeshComponent>("Mesh");
    // As the root, the mesh moves with the actor, so the location set below shifts its bounds by
    // 100 along X.
    Actor->SetRootComponent(Mesh);
    Mesh->RegisterComponent();
    Actor->SetActorLocation(FVector(100, 0, 0));
  }
  void TearDown() override {
    // Marking comes before the collection so that this world is among what it takes; the raw
    // pointers of the fixture are not to be used after this.
    World->MarkAsGarbage();
    CollectGarbage();
  }
  // Leaves every optional array but the normals empty and passes on whether the section was
  // accepted.
  bool Create(int32 Section, const std::vector<FVector>& Vertices, const std::vector<int32>& Triangles,
              const std::vector<FVector>& Normals = {}) {
    return Mesh->CreateMeshSection_LinearColor(Section, Vertices, Triangles, Normals, {}, {}, {}, {}, {}, {}, false);
  }
};

TEST_F(ProceduralMeshTest, SectionsKeepTheirVerticesAndGiveTheBounds) {
  // Starts at section 1 on an empty component, so section 0 has to be filled in as an empty one.
  ASSERT_TRUE(Create(1, {{0, 0, 0}, {10, 0, 0}, {0, 20, 5}}, {0, 1, 2}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}));
  EXPECT_EQ(Mesh->GetNumSections(), 2) << "section 0 exists, empty";
  EXPECT_EQ(Mesh->GetProcMeshSection(0)->ProcVertexBuffer.size(), 0u);
  const FProcMeshSection* Section = Mesh->GetProcMeshSection(1);
  ASSERT_NE(Section, nullptr);
  EXPECT_EQ(Section->ProcIndexBuffer, (std::vector<uint32>{0, 1, 2}));
  // The maximum is taken axis by axis: 10, 20 and 5 come from two different vertices.
  EXPECT_EQ(Section->SectionLocalBox.Max, FVector(10, 20, 5));
  FVector Origin, Extent;
  Mesh->GetOwner()->GetActorBounds(false, Origin, Extent);
  // X runs from 0 to 10 locally and from 100 to 110 in the world, giving the centre 105. Y runs
  // from 0 to 20, giving the half size 10.
  EXPECT_NEAR(Origin.X, 105, 1e-9) << "bounds follow the component's world placement";
  EXPECT_NEAR(Extent.Y, 10, 1e-9);

  Mesh->ClearAllMeshSections();
  EXPECT_EQ(Mesh->GetNumSections(), 0);
  // A cleared section is gone and gives null, whereas a filler section is present but empty.
  EXPECT_EQ(Mesh->GetProcMeshSection(1), nullptr);
}

TEST_F(ProceduralMeshTest, BadTrianglesLeaveTheSectionEmptyAndWrongSizedArraysAreIgnored) {
  struct Case {
    std::vector<int32> Triangles;
    bool bOk;
  };
  // In turn: a valid triangle, a count that is not a multiple of three, an index past the last
  // vertex (3 with three vertices), a negative index, and no triangles at all, which is accepted
  // and keeps the vertices. All reuse section 0, so the first refusal must also drop the vertices
  // left by the valid case before it.
  for (const Case& C :
       {Case{{0, 1, 2}, true}, Case{{0, 1}, false}, Case{{0, 1, 3}, false}, Case{{0, -1, 2}, false}, Case{{}, true}}) {
    EXPECT_EQ(Create(0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, C.Triangles, {{1, 0, 0}}), C.bOk);
    const FProcMeshSection* Section = Mesh->GetProcMeshSection(0);
    ASSERT_NE(Section, nullptr);
    EXPECT_EQ(Section->ProcVertexBuffer.empty(), !C.bOk);
    if (C.bOk) {
      // The ignored normal points along X, so it can't be mistaken for the default along Z.
      EXPECT_EQ(Section->ProcVertexBuffer[0].Normal, FVector(0, 0, 1)) << "one normal for three vertices is ignored";
    }
  }
}

TEST_F(ProceduralMeshTest, MaterialSlotsAndVisibility) {
  EXPECT_EQ(Mesh->GetMaterial(3), nullptr);
  auto* Material = reinterpret_cast<UMaterialInterface*>(Mesh);  // only the pointer is kept
  // Setting slot 2 grows the list to three slots, with 0 and 1 left null.
  Mesh->SetMaterial(2, Material);
  EXPECT_EQ(Mesh->GetNumMaterials(), 3);
  EXPECT_EQ(Mesh->GetMaterial(2), Material);
  EXPECT_EQ(Mesh->GetMaterial(0), nullptr);
  ASSERT_TRUE(Create(0, {{0, 0, 0}}, {}));
  EXPECT_TRUE(Mesh->IsMeshSectionVisible(0));
  Mesh->SetMeshSectionVisible(0, false);
  EXPECT_FALSE(Mesh->IsMeshSectionVisible(0));
  // A section that doesn't exist counts as hidden.
  EXPECT_FALSE(Mesh->IsMeshSectionVisible(7));
}

// Components that show one mesh hold one copy of its data; whatever one of
// them changes (hiding, clearing or replacing a section) is its own.
TEST_F(ProceduralMeshTest, SharedSectionsStayOneCopyUntilAComponentChangesItsOwn) {
  ASSERT_TRUE(Create(0, {{0, 0, 0}, {10, 0, 0}, {0, 20, 5}}, {0, 1, 2}));
  AActor* Other = World->SpawnActor<AActor>();
  auto* Copies = Other->AddComponent<UProceduralMeshComponent>("Copies");
  Other->SetRootComponent(Copies);
  Copies->RegisterComponent();
  Copies->SetSharedMeshSection(2, Mesh->GetSharedMeshSection(0));
  ASSERT_EQ(Copies->GetNumSections(), 3);
  // Compares addresses, not contents: equal copies would fail here.
  EXPECT_EQ(Copies->GetProcMeshSection(2), Mesh->GetProcMeshSection(0)) << "one copy of the data";
  EXPECT_EQ(Copies->GetProcMeshSection(0)->ProcVertexBuffer.size(), 0u) << "the sections before are empty";
  FVector Origin, Extent;
  Other->GetActorBounds(false, Origin, Extent);
  // This actor stays at the origin, so centre plus half size, (5, 10, 2.5) twice, is the box's
  // maximum.
  EXPECT_EQ(Origin + Extent, FVector(10, 20, 5)) << "the shared section's box gives the bounds";

  Copies->SetMeshSectionVisible(2, false);
  EXPECT_FALSE(Copies->IsMeshSectionVisible(2));
  EXPECT_TRUE(Mesh->IsMeshSectionVisible(0)) << "hiding one component's section hides only that one";
  // The hidden section still has its data, as visibility is kept apart from the shared buffers.
  EXPECT_EQ(Copies->GetProcMeshSection(2)->ProcIndexBuffer, (std::vector<uint32>{0, 1, 2}));

  Copies->SetSharedMeshSection(1, Mesh->GetSharedMeshSection(0));
  // Replaces the section with new data instead of writing into the old, which the other component
  // still holds.
  ASSERT_TRUE(Create(0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {0, 1, 3}));
  EXPECT_EQ(Mesh->GetProcMeshSection(0)->ProcVertexBuffer.size(), 4u);
  EXPECT_EQ(Copies->GetProcMeshSection(1)->ProcVertexBuffer.size(), 3u) << "replacing leaves the sharer its data";
  Mesh->ClearMeshSection(0);
  EXPECT_EQ(Copies->GetProcMeshSection(1)->ProcIndexBuffer, (std::vector<uint32>{0, 1, 2}));
  Copies->SetSharedMeshSection(1, nullptr);
  EXPECT_TRUE(Copies->GetProcMeshSection(1)->ProcVertexBuffer.empty()) << "null clears";
  EXPECT_EQ(Mesh->GetSharedMeshSection(5), nullptr);
}

}  // namespace
