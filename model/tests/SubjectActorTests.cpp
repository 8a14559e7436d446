// The subject actor: its parts, import, clearing, the open-file filter and
// the folder watch that reimports a saved model and reloads a saved texture.

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>

#include "engine/core/FileHelper.h"
#include "engine/core/Paths.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/World.h"
#include "engine/platform/PlatformFileDialogs.h"
#include "engine/platform/ScriptedFileDialogs.h"
#include "model/KelvoProceduralMeshComponent.h"
#include "model/SubjectActor.h"
#include "model/colorways/Colorway.h"
#include "model/tests/ImportTestFiles.h"
#include "session/tests/KelvoTestEngine.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

namespace kelvo::test {
namespace {

// Writes in place (no rename), as an editor saving over the file does.
void WriteInPlace(const FString& Path, const FString& Text) {
  // Truncating the existing file keeps its identity on disk, unlike a rename. The stream closes
  // when the function returns, so the whole text is flushed before the next Tick looks at the
  // file.
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Text;
}

// Gives each test a started engine, its hub, one spawned subject, a temporary folder and a counter
// of announcements. Members are destroyed in reverse order, so the folder goes before the engine,
// and TearDown destroys the subject before either.
class SubjectActorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT leaves SetUp at once and the test body is skipped, so the bodies may use Hub
    // and Subject without checking them.
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Hub = Engine.Hub();
    ASSERT_NE(Hub, nullptr);
    Subject = Engine.GetWorld()->SpawnActor<ASubjectActor>(ASubjectActor::StaticClass());
    ASSERT_NE(Subject, nullptr);
    // Counts announcements that carry this subject, not imports as such: the hub raises the same
    // event when a subject is handed to it. Tests that call SetCurrentSubject therefore can't
    // expect a fixed count.
    Hub->OnCurrentSubjectChanged.AddLambda([this](ASubjectActor* Changed) {
      if (Changed == Subject) ++Imports;
    });
  }
  void TearDown() override {
    // Null when SetUp stopped early, or when a test destroyed the subject itself and cleared the
    // pointer. TearDown runs in both cases.
    if (Subject) Subject->Destroy();
  }
  // Returns the full path even if saving failed, because EXPECT only records the failure.
  // Subfolders in Relative come into being with the save.
  FString WriteModel(const FString& Relative, const FString& Text) {
    const FString Path = Temp / Relative;
    EXPECT_TRUE(FFileHelper::SaveStringToFile(Text, Path));
    return Path;
  }
  // Asks the actor anew at every call. Don't hold the result across an import or a Clear, as both
  // remove the old meshes.
  std::vector<UKelvoProceduralMeshComponent*> Meshes() const {
    return Subject->GetComponents<UKelvoProceduralMeshComponent>();
  }

  FKelvoTestEngine Engine;
  UKelvoSubsystem* Hub = nullptr;
  FTempDir Temp;
  ASubjectActor* Subject = nullptr;
  int Imports = 0;
};

TEST_F(SubjectActorTest, ConstructorBuildsTheComponentChain) {
  USceneComponent* Root = Subject->GetRootComponent();
  ASSERT_NE(Root, nullptr);
  EXPECT_EQ(Root->GetName(), "Root");
  USceneComponent* Turntable = Subject->GetTurntableComponent();
  USceneComponent* Orient = Subject->GetOrientComponent();
  ASSERT_NE(Turntable, nullptr);
  ASSERT_NE(Orient, nullptr);
  EXPECT_EQ(Turntable->GetName(), "TurntableComp");
  EXPECT_EQ(Orient->GetName(), "OrientComponent");
  EXPECT_EQ(Turntable->GetAttachParent(), Root);
  // The chain is Root, Turntable, Orient. Imported meshes hang below Orient, so turning the
  // turntable carries the fixed 90 degree turn and the model along with it.
  EXPECT_EQ(Orient->GetAttachParent(), Turntable);
  EXPECT_EQ(Orient->GetRelativeRotation(), FRotator(0, 90, 0));
  EXPECT_TRUE(Subject->IsActorTickEnabled());
  EXPECT_FALSE(Subject->IsLoading());
  // Before an import the bounds are already a valid box, 200 units on each side and standing on Z
  // = 0. A model without meshes ends up with the same box.
  EXPECT_TRUE(Subject->Bounds.IsValid);
  EXPECT_EQ(Subject->Bounds.Min, FVector(-100, -100, 0));
  EXPECT_EQ(Subject->Bounds.Max, FVector(100, 100, 200));
  EXPECT_EQ(Subject->GetImportScale(), FVector(1, 1, 1));
  EXPECT_TRUE(Subject->GetModelFileName().empty());
}

TEST_F(SubjectActorTest, MeshComponentDrawsIntoCustomDepth) {
  auto* Mesh = NewObject<UKelvoProceduralMeshComponent>(Subject);
  EXPECT_TRUE(Mesh->bRenderCustomDepth);
  EXPECT_EQ(Mesh->CustomDepthStencilValue, 1);
  // An import numbers its meshes from 1, so 0 is the value of a mesh that no import has numbered.
  EXPECT_EQ(Mesh->StencilIndexToUse, 0);
}

// Indices are read in threes, and one bad index drops its whole triangle rather than just itself,
// so the remaining triangles keep their corners together.
TEST(KelvoProceduralMeshTest, CreateMeshSectionCleansIndicesAndFillsDefaults) {
  UKelvoProceduralMeshComponent Mesh;
  const std::vector<FVector> Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  struct FCase {
    std::vector<int32> Triangles;
    std::vector<uint32> Expected;
  };
  // With four vertices the valid indices are 0 to 3. In the first case 0,1,2 stays, 2,2,3 goes
  // because it repeats a corner, 0,9,3 goes because of the 9, and the single 7 at the end makes no
  // triangle. In the third case the -1 removes only the first triangle.
  const std::vector<FCase> Cases = {
      {{0, 1, 2, 2, 2, 3, 0, 9, 3, 7}, {0, 1, 2}},
      {{0, 1, 2, 1, 2, 3}, {0, 1, 2, 1, 2, 3}},
      {{0, -1, 2, 3, 2, 1}, {3, 2, 1}},
      {{0, 1}, {}},
      {{}, {}},
  };
  for (const FCase& Case : Cases) {
    // Every case overwrites section 0. The fourth case follows one that left 3,2,1 behind, so its
    // empty result also shows that old indices don't survive.
    Mesh.CreateMeshSection(0, Vertices, Case.Triangles, {}, {}, {}, {}, {}, {}, {});
    const FProcMeshSection* Section = Mesh.GetProcMeshSection(0);
    ASSERT_NE(Section, nullptr);
    EXPECT_EQ(Section->ProcIndexBuffer, Case.Expected);
    // No argument of the call asks for collision, yet the section has it enabled.
    EXPECT_TRUE(Section->bEnableCollision);
  }
  // No vertices: no triangles, whatever the indices say.
  Mesh.CreateMeshSection(0, {}, {0, 0, 0, 0, 1, 2}, {}, {}, {}, {}, {}, {}, {});
  // With an empty vertex list even index 0 is out of range, so the otherwise well-formed 0,1,2 is
  // dropped as well.
  EXPECT_TRUE(Mesh.GetProcMeshSection(0)->ProcIndexBuffer.empty());
}

TEST(KelvoProceduralMeshTest, PerVertexArraysCountOnlyWithOneEntryEach) {
  UKelvoProceduralMeshComponent Mesh;
  const std::vector<FVector> Vertices = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
  // Three vertices come with one normal, three UV0 entries and one colour. Only UV0 matches the
  // vertex count, so the normal (1,0,0) and the red are ignored as a whole and not applied to the
  // first vertex.
  Mesh.CreateMeshSection(3, Vertices, {0, 1, 2}, {{1, 0, 0}}, {{0.5, 0.5}, {1, 0}, {0, 1}}, {}, {}, {},
                         {FLinearColor(1, 0, 0, 1)}, {});
  // Writing section 3 first makes the list grow to four, and sections 0 to 2 exist but stay empty.
  ASSERT_EQ(Mesh.GetNumSections(), 4);
  for (int32 i = 0; i < 3; ++i) EXPECT_TRUE(Mesh.GetProcMeshSection(i)->ProcVertexBuffer.empty());
  const FProcMeshSection* Section = Mesh.GetProcMeshSection(3);
  ASSERT_EQ(Section->ProcVertexBuffer.size(), 3u);
  const FProcMeshVertex& Vertex = Section->ProcVertexBuffer[0];
  EXPECT_EQ(Vertex.Normal, FVector(0, 0, 1));
  EXPECT_EQ(Vertex.UV0, FVector2D(0.5, 0.5));
  EXPECT_EQ(Vertex.UV1, FVector2D(0, 0));
  EXPECT_EQ(Vertex.Color, FLinearColor(1, 1, 1, 1));
  EXPECT_EQ(Vertex.Tangent.TangentX, FVector(1, 0, 0));
  EXPECT_FALSE(Vertex.Tangent.bFlipTangentY);
  // The box is taken from the vertices: the largest X is 2, the largest Y is 3, and all Z are 0.
  EXPECT_EQ(Section->SectionLocalBox.Max, FVector(2, 3, 0));
}

TEST_F(SubjectActorTest, NothingHappensWithoutAFile) {
  // An empty name would otherwise open the file dialog. With this flag set, ImportScene returns
  // without asking.
  Subject->bRunningCloudMachine = true;
  EXPECT_EQ(Subject->ImportScene("", false), "");
  const FString Missing = Temp / "none.kfake";
  // The return value echoes the requested name even though nothing was loaded, so callers can't
  // read success from it. The model file name stays empty and no announcement is made.
  EXPECT_EQ(Subject->ImportScene(Missing, false), Missing);
  EXPECT_TRUE(Subject->GetModelFileName().empty());
  EXPECT_EQ(Imports, 0);
  EXPECT_TRUE(Subject->Colorways.empty());
  EXPECT_EQ(Subject->GetModelOpenFileName("a/b.kfake"), "");
}

TEST_F(SubjectActorTest, EmptyNameAsksForTheFileInADialog) {
  FScriptedFileDialogs Script;
  // Installs the script as the dialog backend for this scope. It is declared after Script, so it
  // is gone before the script it refers to.
  const FScopedFileDialogBackend UseScript(Script);
  const FString Path = WriteModel("d/picked.kfake", FakeModelText("Picked", 1));
  // Only the folder of the last file matters for the dialog. This file is never written, and the
  // dialog still starts in "d".
  Hub->LastFileName = Temp / "d/last.kfake";

  Script.QueueCancel();
  EXPECT_EQ(Subject->ImportScene("", false), "");
  // A cancelled dialog ends the import before anything is announced or changed.
  EXPECT_EQ(Imports, 0);
  ASSERT_EQ(Script.GetRequests().size(), 1u);
  const FScriptedFileDialogs::FRequest& Asked = Script.GetRequests().front();
  EXPECT_EQ(Asked.Kind, FScriptedFileDialogs::EKind::Open);
  EXPECT_EQ(Asked.Title, "Choose a Model File To Open");
  EXPECT_EQ(Asked.DefaultPath, Temp / "d");
  EXPECT_FALSE(Asked.bMultiple);
  ASSERT_FALSE(Asked.Filters.empty());
  EXPECT_EQ(Asked.Filters.front().Description, "All Supported Files");

  Script.QueueAnswer({Path});
  EXPECT_EQ(Subject->ImportScene("", false), Path);
  EXPECT_EQ(Subject->GetModelFileName(), Path);
  EXPECT_EQ(Hub->LastFileName, Path);
  EXPECT_EQ(Imports, 1);

  // A cloud machine shows no dialog at all.
  Subject->bRunningCloudMachine = true;
  EXPECT_EQ(Subject->ImportScene("", false), "");
  // The two requests are the cancelled one and the answered one. A third would mean that the cloud
  // machine had asked too.
  EXPECT_EQ(Script.GetRequests().size(), 2u);
}

TEST_F(SubjectActorTest, ImportBuildsTheModelBelowOrientComp) {
  // The second argument is half the edge length and the third the height of the centre, so these
  // are boxes from -10 to 10 and from -5 to 5. They share a name on purpose: the second component
  // has to become "Seat_1".
  const FString Path = WriteModel("m/chair.kfake", FakeModelText("Seat", 10, 0) + FakeModelText("Seat", 5, 0));
  Subject->SetActorLocation(FVector(5, 5, 5));
  EXPECT_EQ(Subject->ImportScene(Path, false), Path);
  EXPECT_EQ(Imports, 1);
  EXPECT_EQ(Subject->GetModelFileName(), Path);
  EXPECT_EQ(Hub->LastFileName, Path);
  EXPECT_EQ(Subject->GetActorLocation(), FVector(0, 0, 0));  // a fresh import starts at the origin

  const std::vector<UKelvoProceduralMeshComponent*> Made = Meshes();
  ASSERT_EQ(Made.size(), 2u);
  EXPECT_EQ(Made[0]->GetName(), "Seat");
  EXPECT_EQ(Made[1]->GetName(), "Seat_1");
  // Stencil indices follow the order of the meshes in the file and start at 1.
  EXPECT_EQ(Made[0]->StencilIndexToUse, 1);
  EXPECT_EQ(Made[1]->StencilIndexToUse, 2);
  EXPECT_TRUE(Made[0]->IsRegistered());
  EXPECT_TRUE(Made[0]->IsAttachedTo(Subject->GetOrientComponent()));

  ASSERT_EQ(Subject->GetColorways().size(), 1u);
  EXPECT_EQ(Subject->GetCurrentColorway()->Name, "Embedded");
  // The embedded colorway holds one material list per mesh, so two meshes give two lists.
  EXPECT_EQ(Subject->GetCurrentColorway()->MeshMaterialLists.size(), 2u);

  // The bounds enclose all meshes. The smaller box lies inside the larger, which leaves -10 to 10.
  // The tolerance allows for rounding in the transforms.
  EXPECT_NEAR(Subject->Bounds.Min.X, -10, 1e-9);
  EXPECT_NEAR(Subject->Bounds.Max.Z, 10, 1e-9);
  // Centred on the origin, where the actor stands.
  EXPECT_TRUE(Subject->GetIsSmartOrigin());
  EXPECT_EQ(Subject->WatchedFolder, FPaths::GetPath(Path));
  EXPECT_TRUE(Subject->WatchHandle.IsValid());
}

TEST_F(SubjectActorTest, ModelAboveTheOriginIsNotSmartOrigin) {
  // Half size 10 with the centre at height 10 gives Z from 0 to 20. The middle of the box is then
  // 10 above the actor's origin, so the origin doesn't count as smart.
  const FString Path = WriteModel("m/lamp.kfake", FakeModelText("Lamp", 10, 10));
  Subject->ImportScene(Path, false);
  EXPECT_NEAR(Subject->Bounds.Min.Z, 0, 1e-9);
  EXPECT_NEAR(Subject->Bounds.Max.Z, 20, 1e-9);
  EXPECT_FALSE(Subject->GetIsSmartOrigin());
}

TEST_F(SubjectActorTest, RelativeNameIsKeptForTheDialogAndMadeAbsoluteForTheModel) {
  const FString Path = WriteModel("r/rel.kfake", FakeModelText("A", 1));
  // The path is relative to the process's current directory, which is also the base that makes it
  // absolute again below.
  const FString Relative = std::filesystem::relative(std::filesystem::path(Path)).generic_string();
  ASSERT_TRUE(FPaths::IsRelative(Relative));
  EXPECT_EQ(Subject->ImportScene(Relative, false), Relative);
  EXPECT_EQ(Hub->LastFileName, Relative);
  // Two forms of the name are kept: the hub remembers what the caller passed, while the actor
  // stores the full path, which its folder watch needs for comparing.
  EXPECT_EQ(Subject->GetModelFileName(), FPaths::ConvertRelativePathToFull(Relative));
  EXPECT_FALSE(FPaths::IsRelative(Subject->GetModelFileName()));
}

TEST_F(SubjectActorTest, EmptyModelFallsBackToTheDefaultBox) {
  const FString Path = WriteModel("m/empty.kfake", "");
  Subject->ImportScene(Path, false);
  EXPECT_EQ(Subject->Bounds.Min, FVector(-100, -100, 0));
  EXPECT_EQ(Subject->Bounds.Max, FVector(100, 100, 200));
  ASSERT_EQ(Subject->GetColorways().size(), 1u);
  // Even without meshes there is one colorway, with no lists in it, so code that takes the first
  // colorway still finds one.
  EXPECT_TRUE(Subject->GetColorways().front()->MeshMaterialLists.empty());
}

TEST_F(SubjectActorTest, UnknownFormatImportsNothingCleanly) {
  const FString Path = WriteModel("m/model.unknownformat", "data");
  EXPECT_EQ(Subject->ImportScene(Path, false), Path);
  EXPECT_TRUE(Meshes().empty());
  EXPECT_EQ(Subject->GetModelFileName(), Path);
  // Unlike a missing file, an existing file that no importer can read is taken over as the model
  // and announced. An announcement therefore doesn't promise any meshes.
  EXPECT_EQ(Imports, 1);
}

TEST_F(SubjectActorTest, ReimportKeepsTransformAndTextures) {
  ASSERT_TRUE(WriteBytes(Temp / "m/wood.bmp", MakeSolidBmp(2, 2, {1, 2, 3, 255})));
  const FString Path = WriteModel("m/desk.kfake", FakeModelText("Top", 10) + "texture wood.bmp\n");
  Subject->ImportScene(Path, false);
  // The map is keyed by the full path of the image, although the model text names only "wood.bmp",
  // which is looked up beside the model.
  UTexture2D* Wood = Subject->ImagePathToTextureMap.FindRef(Temp / "m/wood.bmp");
  ASSERT_NE(Wood, nullptr);
  Subject->SetActorLocation(FVector(1, 2, 3));

  // The second argument marks a reimport: placement and loaded textures stay, while the meshes are
  // built anew. The call with false further down resets the location and loads the texture as a
  // new object.
  Subject->ImportScene(Path, true);
  EXPECT_EQ(Subject->GetActorLocation(), FVector(1, 2, 3));
  EXPECT_EQ(Subject->ImagePathToTextureMap.FindRef(Temp / "m/wood.bmp"), Wood);
  EXPECT_EQ(Subject->GetImportOffset(), FVector(0, 0, 0));
  EXPECT_FALSE(Subject->GetIsSmartOrigin());
  EXPECT_EQ(Meshes().size(), 1u);  // the old meshes are gone

  Subject->ImportScene(Path, false);
  EXPECT_EQ(Subject->GetActorLocation(), FVector(0, 0, 0));
  EXPECT_NE(Subject->ImagePathToTextureMap.FindRef(Temp / "m/wood.bmp"), Wood);
}

TEST_F(SubjectActorTest, ClearKeepsTheFileNameAndTheWatch) {
  const FString Path = WriteModel("m/a.kfake", FakeModelText("A", 4));
  Subject->ImportScene(Path, false);
  const FDelegateHandle Handle = Subject->WatchHandle;
  // Moves the component so that the reset shows. Clear puts the location back to zero but leaves
  // the 90 degree turn, which belongs to the component chain and not to the model.
  Subject->GetOrientComponent()->SetRelativeLocation(FVector(3, 0, 0));
  Subject->Clear(true);
  EXPECT_TRUE(Meshes().empty());
  EXPECT_EQ(Subject->GetOrientComponent()->GetRelativeLocation(), FVector(0, 0, 0));
  EXPECT_EQ(Subject->GetOrientComponent()->GetRelativeRotation(), FRotator(0, 90, 0));
  EXPECT_EQ(Subject->GetModelFileName(), Path);
  // The same handle means the registration was never dropped, so a cleared actor still watches the
  // folder of its model.
  EXPECT_EQ(Subject->WatchHandle, Handle);
  EXPECT_TRUE(Subject->Colorways.empty());
  EXPECT_EQ(Subject->CurrentColorway, nullptr);
  EXPECT_FALSE(Subject->GetIsSmartOrigin());
}

TEST_F(SubjectActorTest, WatchFollowsTheModelFolder) {
  const FString First = WriteModel("one/a.kfake", FakeModelText("A", 1));
  const FString Second = WriteModel("one/b.kfake", FakeModelText("B", 1));
  const FString Third = WriteModel("two/c.kfake", FakeModelText("C", 1));
  Subject->ImportScene(First, false);
  // GTEST_SKIP returns from the test, so the watcher is not null where it is used below.
  if (!Subject->DirectoryWatcher) GTEST_SKIP() << "no directory watching on this system";
  const FDelegateHandle Handle = Subject->WatchHandle;
  Subject->ImportScene(Second, false);
  // Both files lie in "one", so the existing registration is reused. Only the move to "two" makes
  // a new one.
  EXPECT_EQ(Subject->WatchHandle, Handle);
  Subject->ImportScene(Third, false);
  EXPECT_NE(Subject->WatchHandle, Handle);
  EXPECT_EQ(Subject->WatchedFolder, FPaths::GetPath(Third));
  // The first folder's registration is gone.
  EXPECT_FALSE(Subject->DirectoryWatcher->UnregisterDirectoryCallback(FPaths::GetPath(First), Handle));
}

TEST_F(SubjectActorTest, SavingTheModelReimportsOncePerSave) {
  const FString Path = WriteModel("w/model.kfake", FakeModelText("A", 1));
  Subject->ImportScene(Path, false);
  if (!Subject->DirectoryWatcher) GTEST_SKIP() << "no directory watching on this system";
  ASSERT_EQ(Imports, 1);
  Subject->SetActorLocation(FVector(0, 0, 7));

  // One save written in several steps.
  WriteInPlace(Path, FakeModelText("A", 2));
  // Both writes happen before the Tick, so they must merge into one reimport that sees the final
  // text, with A and B as two meshes.
  WriteInPlace(Path, FakeModelText("A", 2) + FakeModelText("B", 2));
  // The test waits nowhere: this one Tick has to fetch the pending file events and run the
  // reimport.
  Subject->Tick(0.f);
  EXPECT_EQ(Imports, 2);
  EXPECT_EQ(Meshes().size(), 2u);
  EXPECT_EQ(Subject->GetActorLocation(), FVector(0, 0, 7));  // a reimport keeps the placement
  Subject->Tick(0.f);
  EXPECT_EQ(Imports, 2);

  // A late event of a save already read changes nothing.
  Subject->OnModelFolderChanged({FDirectoryChange(Path, EDirectoryChangeAction::Modified)});
  // An event alone is not enough to reimport. The file is still as the last import read it, so the
  // count stays at 2.
  EXPECT_EQ(Imports, 2);

  // A save that writes a new file over the old one (rename) counts as one save too.
  ASSERT_TRUE(FFileHelper::SaveStringToFile(FakeModelText("C", 3), Path));
  Subject->Tick(0.f);
  EXPECT_EQ(Imports, 3);
  EXPECT_EQ(Meshes().size(), 1u);

  // Other files of the folder are not the model.
  WriteInPlace(Temp / "w/notes.txt", "x");
  Subject->Tick(0.f);
  EXPECT_EQ(Imports, 3);
}

TEST_F(SubjectActorTest, ChangesOtherThanSavesAreIgnored) {
  const FString Path = WriteModel("w/model.kfake", FakeModelText("A", 1));
  Subject->ImportScene(Path, false);
  // The file really changes before the events are sent, so it is the kind of action that stops the
  // import and not unchanged content. Without a Tick the watcher doesn't step in.
  WriteInPlace(Path, FakeModelText("A", 5));
  Subject->OnModelFolderChanged({FDirectoryChange(Path, EDirectoryChangeAction::Removed),
                                 FDirectoryChange(Path, EDirectoryChangeAction::Unknown)});
  EXPECT_EQ(Imports, 1);
  // Compared as full paths, ignoring case.
  FString Upper = Path;
  // The cast is needed because toupper is undefined for negative char values, which bytes outside
  // ASCII can have.
  for (char& C : Upper) C = char(std::toupper(static_cast<unsigned char>(C)));
  Subject->OnModelFolderChanged({FDirectoryChange(Upper, EDirectoryChangeAction::Modified)});
  // The change left pending by the ignored events is read now. Where file names are
  // case-sensitive, the upper-case path names no file, so the import has to go by the actor's own
  // name.
  EXPECT_EQ(Imports, 2);
  Subject->OnModelFolderChanged({FDirectoryChange("model.kfake", EDirectoryChangeAction::Modified)});
  EXPECT_EQ(Imports, 2);
}

TEST_F(SubjectActorTest, SavingATextureRefillsItInPlace) {
  const FString Image = Temp / "t/wood.bmp";
  ASSERT_TRUE(WriteBytes(Image, MakeSolidBmp(2, 2, {1, 2, 3, 255})));
  const FString Path = WriteModel("t/desk.kfake", FakeModelText("Top", 10) + "texture wood.bmp\n");
  Subject->ImportScene(Path, false);
  if (!Subject->DirectoryWatcher) GTEST_SKIP() << "no directory watching on this system";
  UTexture2D* Wood = Subject->ImagePathToTextureMap.FindRef(Image);
  ASSERT_NE(Wood, nullptr);
  // The first stored byte is the colour's first number, 1 here and 90 after the save.
  ASSERT_EQ(Wood->PlatformData.Mips.at(0).BulkData.at(0), 1);

  std::ofstream Out(Image, std::ios::binary | std::ios::trunc);
  const std::vector<uint8> Bytes = MakeSolidBmp(4, 4, {90, 80, 70, 255});
  Out.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
  // Out lives until the end of the test, so it has to be closed by hand. Otherwise part of the
  // image could still be in its buffer when Tick reads the file.
  Out.close();
  Subject->Tick(0.f);
  EXPECT_EQ(Imports, 1);
  // The texture object stays the same and only its content and size change, from 2 to 4 pixels, so
  // whatever holds the pointer shows the new image without the model being imported again.
  EXPECT_EQ(Subject->ImagePathToTextureMap.FindRef(Image), Wood);
  EXPECT_EQ(Wood->GetSizeX(), 4);
  EXPECT_EQ(Wood->PlatformData.Mips.at(0).BulkData.at(0), 90);
  EXPECT_TRUE(Wood->SRGB);
}

TEST_F(SubjectActorTest, FilterListsEveryImporterExtension) {
  const FString Filter = Subject->GetSupportedExtensions();
  // A search backwards from position 0 can only match at the start, so this checks the prefix.
  EXPECT_EQ(Filter.rfind("All Supported Files|", 0), 0u);
  EXPECT_NE(Filter.find("*.kfake"), FString::npos);
  EXPECT_NE(Filter.find("kfakeFiles (*.kfake)|*.kfake"), FString::npos);
  // Starts behind the leading label. The single entries are written "kfakeFiles" without a space,
  // so " Files" must not occur again.
  EXPECT_EQ(Filter.find(" Files", std::string_view("All Supported Files").size()), FString::npos);
}

TEST_F(SubjectActorTest, ExactRotationKeepsAnglesBeyondAHalfTurn) {
  USceneComponent* Turntable = Subject->GetTurntableComponent();
  Subject->SetCompRelativeRotationExact(Turntable, FRotator(0, 270, 0));
  // 270 must not turn into the equivalent -90, as a normalising conversion would make it.
  EXPECT_EQ(Turntable->GetRelativeRotation(), FRotator(0, 270, 0));
  // A null component is ignored. There is nothing to compare, and the test passes if the call
  // returns.
  Subject->SetCompRelativeRotationExact(nullptr, FRotator(0, 1, 0));
}

TEST_F(SubjectActorTest, HubHandsOverCloudFlagModelFileAndSmartOrigin) {
  // Set before the hand-over, because SetCurrentSubject is the step that passes the flag to the
  // actor.
  FKelvoSubsystemTestAccess::SetCloudMachine(*Hub, true);
  Hub->SetCurrentSubject(Subject);
  EXPECT_TRUE(Subject->bRunningCloudMachine);
  FKelvoSubsystemTestAccess::SetCloudMachine(*Hub, false);

  const FString Path = WriteModel("h/vase.kfake", FakeModelText("Vase", 3));
  Hub->SetCurrentKelvoSettings("", "", Path, "");
  EXPECT_EQ(Subject->GetModelFileName(), Path);
  const int ImportsAfterFirst = Imports;
  // At least one and not exactly one, because the counter also takes in announcements made by the
  // hand-over itself. What counts is that it stops growing afterwards.
  EXPECT_GE(ImportsAfterFirst, 1);
  // The same model in a later composition is not imported again.
  Hub->CompositeSettings();
  EXPECT_EQ(Imports, ImportsAfterFirst);
  const FString SessionId = Hub->CreateNewSession("Look");
  EXPECT_EQ(Hub->GetSessionFromID(SessionId).ModelFile.value_or(""), Path);

  bool bSmartOrigin = false;
  bool bAutoFocus = false;
  // Both flags start as false, so the smart origin can only be true below if the hub wrote it.
  Hub->GetCurrentCameraSettings(bSmartOrigin, bAutoFocus);
  EXPECT_EQ(bSmartOrigin, Subject->GetIsSmartOrigin());
  EXPECT_TRUE(bSmartOrigin);
}

TEST_F(SubjectActorTest, TheHubLetsGoOfADestroyedSubject) {
  Hub->SetCurrentSubject(Subject);
  Subject->ImportScene(WriteModel("d/vase.kfake", FakeModelText("Vase", 1)), false);
  ASSERT_EQ(Hub->GetCurrentSubject(), Subject);
  // Makes sure the hub really had a subject and a model file, so that the empty answers below mean
  // something.
  ASSERT_FALSE(Hub->GetCurrentModelFileName().empty());

  Subject->Destroy();
  Subject = nullptr;
  // Destroyed, and then freed: in neither state may the hub reach it.
  for (const char* Stage : {"destroyed", "freed"}) {
    SCOPED_TRACE(Stage);
    EXPECT_EQ(Hub->GetCurrentSubject(), nullptr);
    // The call by name takes a different route from the direct call, so it has to hide the
    // destroyed subject too.
    EXPECT_EQ(Hub->CallFunctionByName<ASubjectActor*()>("GetCurrentSubject"), nullptr);
    EXPECT_EQ(Hub->GetSubject(), nullptr);
    EXPECT_EQ(Hub->GetSubjectMaterials(), nullptr);
    EXPECT_EQ(Hub->GetCurrentModelFileName(), "");
    // Starts as true, so the hub has to write false even without a subject.
    bool bSmartOrigin = true;
    bool bAutoFocus = false;
    Hub->GetCurrentCameraSettings(bSmartOrigin, bAutoFocus);
    EXPECT_FALSE(bSmartOrigin);
    EXPECT_EQ(Hub->CreateApiJsonFile({}), "");
    CollectGarbage();
  }

  // A subject destroyed before it is handed over is no subject either.
  auto* Gone = Engine.GetWorld()->SpawnActor<ASubjectActor>(ASubjectActor::StaticClass());
  ASSERT_NE(Gone, nullptr);
  Gone->Destroy();
  std::vector<ASubjectActor*> Announced;
  const FDelegateHandle Listening =
      Hub->OnCurrentSubjectChanged.AddLambda([&Announced](ASubjectActor* Changed) { Announced.push_back(Changed); });
  Hub->SetCurrentSubject(Gone);
  // The lambda refers to a local vector while the hub lives on in the fixture, so the listener
  // must be removed before the test ends.
  Hub->OnCurrentSubjectChanged.Remove(Listening);
  EXPECT_EQ(Hub->GetCurrentSubject(), nullptr);
  // The braces make a vector with one null entry, not an empty one: the change is announced
  // exactly once, as no subject.
  EXPECT_EQ(Announced, std::vector<ASubjectActor*>{nullptr});
}

// One triangle, its buffer inline (Uri) or in the GLB's binary chunk (no Uri).
FString TriangleGltf(bool bInlineBuffer) {
  // The 44 bytes are three positions of three 4-byte floats, 36 in all, three 2-byte indices, 6
  // more, and 2 bytes of padding. The buffer views below depend on this layout.
  const FString Buffer =
      bInlineBuffer
          ? R"({"byteLength": 44, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAABAAIAAAA="})"
          : R"({"byteLength": 44})";
  return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
    "nodes": [{"mesh": 0, "name": "Tri"}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
    "buffers": [)" +
         Buffer + R"(],
    "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
                  {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}]})";
}

std::vector<uint8> TriangleGlb() {
  // Asks for the form without a uri, which in a GLB means the binary chunk. Chunks must end on a
  // multiple of four, so the JSON is filled up with spaces, which a parser skips.
  FString Json = TriangleGltf(false);
  while (Json.size() % 4) Json += ' ';
  const float Positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // Filled with zeros first, so the last two bytes, 42 and 43, are already valid padding.
  std::vector<uint8> Bin(44, 0);
  std::memcpy(Bin.data(), Positions, sizeof(Positions));
  const uint16 Indices[3] = {0, 1, 2};
  // 36 is the byte offset of the second buffer view in the JSON, so the two must change together.
  std::memcpy(Bin.data() + 36, Indices, sizeof(Indices));
  std::vector<uint8> Out;
  // Appends the lowest byte first, as GLB requires. For example 0x4E4F534A becomes 4A 53 4F 4E,
  // which reads "JSON".
  auto Put32 = [&Out](uint32 Value) {
    for (int i = 0; i < 4; ++i) Out.push_back(uint8(Value >> (8 * i)));
  };
  Out.insert(Out.end(), {'g', 'l', 'T', 'F'});
  Put32(2);
  // The total covers the 12-byte header and both chunks, each with 8 bytes of its own header. A
  // JSON part of 600 bytes would give 12 + 8 + 600 + 8 + 44 = 672. It has to be taken after the
  // padding.
  Put32(uint32(12 + 8 + Json.size() + 8 + Bin.size()));
  Put32(uint32(Json.size()));
  Put32(0x4E4F534Au);  // "JSON"
  Out.insert(Out.end(), Json.begin(), Json.end());
  Put32(uint32(Bin.size()));
  Put32(0x004E4942u);  // "BIN"
  Out.insert(Out.end(), Bin.begin(), Bin.end());
  return Out;
}

TEST_F(SubjectActorTest, GltfAndGlbGoThroughTheGltfImporterWhateverTheCase) {
  const FString Gltf = WriteModel("g/tri.GLTF", TriangleGltf(true));
  const FString Glb = Temp / "g/tri.GLB";
  ASSERT_TRUE(WriteBytes(Glb, TriangleGlb()));
  for (const FString& Path : {Gltf, Glb}) {
    SCOPED_TRACE(Path);
    Subject->ImportScene(Path, false);
    const std::vector<UKelvoProceduralMeshComponent*> Made = Meshes();
    // In the second round this also shows that the triangle of the first import has been removed.
    ASSERT_EQ(Made.size(), 1u);
    ASSERT_EQ(Made[0]->GetNumSections(), 1);
    EXPECT_EQ(Made[0]->GetProcMeshSection(0)->ProcIndexBuffer.size(), 3u);
    EXPECT_EQ(Made[0]->StencilIndexToUse, 1);
    EXPECT_TRUE(Made[0]->IsRegistered());
    ASSERT_EQ(Subject->GetColorways().size(), 1u);
    EXPECT_EQ(Subject->GetColorways().front()->MeshMaterialLists.size(), 1u);
  }
  // Another extension goes to the Assimp importer, which reads the bytes by their content.
  const FString Other = WriteModel("g/tri.gltfx", TriangleGltf(true));
  Subject->ImportScene(Other, false);
  const std::vector<UKelvoProceduralMeshComponent*> Made = Meshes();
  ASSERT_EQ(Made.size(), 1u);
  // Both importers would give one mesh here, so the count can't tell them apart. The mesh's outer
  // object shows which one made it.
  EXPECT_TRUE(Made[0]->GetOuter() && Made[0]->GetOuter()->GetClass()->GetName() == "AssimpImporter");
}

TEST_F(SubjectActorTest, FilterListsTheGltfExtensions) {
  const FString Filter = Subject->GetSupportedExtensions();
  EXPECT_NE(Filter.find("*.gltf;*.glb"), FString::npos) << Filter;
  EXPECT_NE(Filter.find("gltfFiles (*.gltf)|*.gltf|glbFiles (*.glb)|*.glb"), FString::npos) << Filter;
}

// Runs without the fixture, because the command line has to be given when the engine is
// constructed, and the model must be on disk before that.
TEST(SubjectActorCommandLineTest, ModelFileOfTheCommandLineIsImported) {
  FTempDir Temp;
  const FString Path = Temp / "cmd/stool.kfake";
  ASSERT_TRUE(FFileHelper::SaveStringToFile(FakeModelText("Stool", 2), Path));
  FKelvoTestEngine Engine("-ModelFile=" + Path);
  ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
  UKelvoSubsystem* Hub = Engine.Hub();
  auto* Subject = Engine.GetWorld()->SpawnActor<ASubjectActor>(ASubjectActor::StaticClass());
  ASSERT_NE(Subject, nullptr);
  Hub->SetCurrentSubject(Subject);
  Hub->CompositeSettings();
  EXPECT_EQ(Subject->GetModelFileName(), Path);
  EXPECT_EQ(Subject->GetComponents<UKelvoProceduralMeshComponent>().size(), 1u);
  // Destroyed by hand while the engine and its world still exist. Locals go in reverse order, so
  // the engine ends next and the folder last.
  Subject->Destroy();
}

}  // namespace
}  // namespace kelvo::test
