/*
 * Checks a subject's colourways from duplicating, renaming, deleting and applying them to saving
 * and loading the file beside the model. The fixture gives two meshes and a current but unapplied
 * "Embedded"; tests change colourways through the subject and then look at the material slots, the
 * change events, the count of writes and the JSON on disk. To read a file back as a new import
 * would, a test makes a second subject with the same model path and calls LoadColorways on it.
 * Several loops restore the list and the current colourway by hand between cases.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <tuple>
#include <vector>

#include "engine/core/FileHelper.h"
#include "engine/core/FileManager.h"
#include "engine/core/Paths.h"
#include "engine/image/Material.h"
#include "engine/image/Texture.h"
#include "model/colorways/MeshMaterialList.h"
#include "model/colorways/SectionMaterial.h"
#include "model/tests/ColorwayTestSubject.h"

namespace {

using kelvo::test::ATestColorwaySubject;
using kelvo::test::ColorwayTest;
using FColorways = std::vector<UColorway*>;

// Gives one name per stored element, empty for an element without a name or not an object, so the
// length also tells how many were stored. A null root gives an empty list.
std::vector<FString> StoredNames(const TSharedPtr<FJsonObject>& Root) {
  std::vector<FString> Names;
  const std::vector<TSharedPtr<FJsonValue>>* Stored = nullptr;
  if (Root && Root->TryGetArrayField("Colorways", Stored))
    for (const TSharedPtr<FJsonValue>& Element : *Stored) {
      FString Name;
      if (const TSharedPtr<FJsonObject> Object = Element->AsObject()) Object->TryGetStringField("Name", Name);
      Names.push_back(Name);
    }
  return Names;
}

FString CurrentName(const TSharedPtr<FJsonObject>& Root) {
  // Tells a missing file or key apart from a stored empty name.
  FString Name = "<absent>";
  if (Root) Root->TryGetStringField("CurrentColorway", Name);
  return Name;
}

TEST_F(ColorwayTest, DuplicatesAreNumberedWritableCopiesThatDoNotBecomeCurrent) {
  UColorway* First = Subject->DuplicateColorway(Embedded);
  // The same source again: "Colorway" is taken by now, so the copy gets the first free number, 2.
  UColorway* Second = Subject->DuplicateColorway(Embedded);
  ASSERT_NE(First, nullptr);
  ASSERT_NE(Second, nullptr);
  EXPECT_EQ(First->Name, "Colorway");
  EXPECT_EQ(Second->Name, "Colorway 2");
  EXPECT_FALSE(First->bReadOnly);
  EXPECT_EQ(First->GetOuter(), Subject);
  EXPECT_EQ(Subject->GetColorways(), (FColorways{Embedded, First, Second}));
  EXPECT_EQ(Subject->GetCurrentColorway(), Embedded);
  EXPECT_TRUE(Subject->Changes.empty());

  // A deep copy of meshes, ids and overrides, with sections of its own.
  ASSERT_EQ(First->MeshMaterialLists.size(), 2u);
  EXPECT_EQ(First->MeshMaterialLists[0]->MeshName, "Body");
  EXPECT_EQ(First->MeshMaterialLists[0]->GetColorway(), First);
  USectionMaterial* Copy = Section(First, 0, 1);
  ASSERT_NE(Copy, nullptr);
  // With a shared section, an edit to the copy would change the embedded colourway as well.
  EXPECT_NE(Copy, Section(Embedded, 0, 1));
  EXPECT_EQ(Copy->GetColorway(), First);
  EXPECT_EQ(Copy->MaterialID, FName("Lib:Blue"));
  EXPECT_EQ(Copy->OverriddenScalars.FindRef("RoughnessFactor"), 0.8f);

  const TSharedPtr<FJsonObject> Root = ReadFile();
  // The read-only "Embedded" is left out of the stored list, yet may be named as the current one.
  EXPECT_EQ(StoredNames(Root), (std::vector<FString>{"Colorway", "Colorway 2"}));
  EXPECT_EQ(CurrentName(Root), "Embedded");

  // A null source is allowed and gives a colourway without meshes, numbered like the others.
  UColorway* Empty = Subject->DuplicateColorway(nullptr);
  EXPECT_EQ(Empty->Name, "Colorway 3");
  EXPECT_TRUE(Empty->MeshMaterialLists.empty());
}

TEST_F(ColorwayTest, RenameKeepsNamesUniqueIgnoringCase) {
  UColorway* First = Subject->DuplicateColorway(Embedded);
  UColorway* Second = Subject->DuplicateColorway(Embedded);
  struct Case {
    UColorway* Target;
    const char* Name;
    const char* Expected;
  };
  // The clash check ignores case and leaves the target out: Second may become "colorway 2"
  // although that is its own name in other letters. The number is added to the name as asked for,
  // so "Colorway 2" for First, taken by Second, becomes "Colorway 2 2". Letters keep the case of
  // the request.
  const Case Cases[] = {
      {Second, "colorway", "colorway 2"},    {Second, "Colorway 2", "Colorway 2"}, {Second, "EMBEDDED", "EMBEDDED 2"},
      {First, "Colorway 2", "Colorway 2 2"}, {First, "Walnut", "Walnut"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Written straight to the fields, which saves nothing, so each case starts from the same two
    // names.
    First->Name = "Colorway";
    Second->Name = "Colorway 2";
    TakeSaves();
    Subject->RenameColorway(C.Target, C.Name);
    EXPECT_EQ(C.Target->Name, C.Expected);
    // One write per rename, also for the case where the name stays as it was.
    EXPECT_EQ(TakeSaves(), 1u);
  }
}

TEST_F(ColorwayTest, TheEmbeddedColorwayRefusesRenameAndDelete) {
  UColorway* Copy = Subject->DuplicateColorway(Embedded);
  // Drops the write made by the duplication, so the count below belongs to the refused calls
  // alone.
  TakeSaves();
  Subject->RenameColorway(Embedded, "Mine");
  Subject->DeleteColorway(Embedded);
  EXPECT_EQ(Embedded->Name, "Embedded");
  EXPECT_EQ(Subject->GetColorways(), (FColorways{Embedded, Copy}));
  EXPECT_EQ(Subject->GetCurrentColorway(), Embedded);
  EXPECT_EQ(TakeSaves(), 0u);
  EXPECT_TRUE(Subject->Changes.empty());
  // Null is not a colourway to act on either.
  Subject->RenameColorway(nullptr, "X");
  Subject->DeleteColorway(nullptr);
  EXPECT_EQ(TakeSaves(), 0u);
}

TEST_F(ColorwayTest, DeletingTheCurrentColorwayAppliesTheFirstRemaining) {
  UColorway* First = Subject->DuplicateColorway(Embedded);
  UColorway* Second = Subject->DuplicateColorway(Embedded);
  Subject->SetCurrentColorway(Second, false);
  // Second has been applied by now, so Legs shows the instance of Second's section; the later
  // comparison with it shows that the deletion changed the slot.
  UMaterialInterface* ImportedInstance = Slot(Legs, 0);
  TakeSaves();

  // A colourway that is not current: the file is written, but no event fires and the current one
  // stays.
  Subject->DeleteColorway(First);
  EXPECT_EQ(Subject->GetCurrentColorway(), Second);
  EXPECT_EQ(Subject->Changes, (FColorways{Second}));
  EXPECT_EQ(TakeSaves(), 1u);

  // Now the current one goes, so the first left in the list, Embedded, takes over and is
  // announced.
  Subject->DeleteColorway(Second);
  EXPECT_EQ(Subject->GetColorways(), (FColorways{Embedded}));
  EXPECT_EQ(Subject->GetCurrentColorway(), Embedded);
  EXPECT_EQ(Subject->Changes, (FColorways{Second, Embedded}));
  // Applied: the slots now show the embedded sections' own instances.
  EXPECT_EQ(Slot(Legs, 0), Section(Embedded, 1, 0)->GetMaterial());
  EXPECT_NE(Slot(Legs, 0), ImportedInstance);
  const TSharedPtr<FJsonObject> Root = ReadFile();
  // The file is written again with an empty list instead of being removed.
  EXPECT_TRUE(StoredNames(Root).empty());
  EXPECT_EQ(CurrentName(Root), "Embedded");
}

TEST_F(ColorwayTest, DeletingTheLastColorwayLeavesNoneCurrent) {
  // A subject whose embedded colourway is gone (cleared and then given a stored one only).
  Subject->Colorways.clear();
  // A source need not be in the list: Embedded was just taken out and can still be copied.
  UColorway* Only = Subject->DuplicateColorway(Embedded);
  Subject->SetCurrentColorway(Only, false);
  // Drops the event of the line above, so only the deletion's event is compared.
  Subject->Changes.clear();
  Subject->DeleteColorway(Only);
  EXPECT_TRUE(Subject->GetColorways().empty());
  EXPECT_EQ(Subject->GetCurrentColorway(), nullptr);
  // The event fires with null to tell listeners that no colourway is current.
  EXPECT_EQ(Subject->Changes, (FColorways{nullptr}));
  const TSharedPtr<FJsonObject> Root = ReadFile();
  ASSERT_NE(Root, nullptr);
  EXPECT_TRUE(StoredNames(Root).empty());
  // With no current colourway the key is left out, not written as an empty name.
  EXPECT_FALSE(Root->HasField("CurrentColorway"));
}

TEST_F(ColorwayTest, SetCurrentColorwayAppliesListedColorwaysOnly) {
  UColorway* Copy = Subject->DuplicateColorway(Embedded);
  TakeSaves();
  Subject->SetCurrentColorway(Copy, false);
  EXPECT_EQ(Subject->GetCurrentColorway(), Copy);
  EXPECT_EQ(Subject->Changes, (FColorways{Copy}));
  // The second argument asks for a save; with false the choice is only shown.
  EXPECT_EQ(TakeSaves(), 0u);
  // Each entry is a mesh, the index of its list in the colourway, and a slot: list 0 belongs to
  // Body with two slots, list 1 to Legs with one.
  for (auto [Mesh, List, Index] : {std::tuple{Body, 0, 0}, std::tuple{Body, 0, 1}, std::tuple{Legs, 1, 0}}) {
    UMaterialInstanceDynamic* Instance = Section(Copy, List, Index)->GetMaterial();
    ASSERT_NE(Instance, nullptr);
    // The slot holds the section's own instance, not a copy, so later changes to that instance
    // show on the mesh.
    EXPECT_EQ(Slot(Mesh, Index), Instance);
    float Roughness = 0;
    EXPECT_TRUE(Instance->GetScalarParameterValue("RoughnessFactor", Roughness));
    EXPECT_EQ(Roughness, 0.8f);
  }
  EXPECT_EQ(Cast<UMaterialInstanceDynamic>(Slot(Body, 1))->GetParent(), Hub->GetMaterial("Lib:Blue"));

  // The current one again, even with a save: nothing at all.
  Subject->SetCurrentColorway(Copy, true);
  // Still the one event from before: the call returns ahead of the event and of the save it was
  // asked for.
  EXPECT_EQ(Subject->Changes.size(), 1u);
  EXPECT_EQ(TakeSaves(), 0u);

  // A colourway of another subject is not this one's to show.
  ATestColorwaySubject* Other = MakeSubject(ModelFolder() + "table.fbx");
  // Both subjects have a colourway of this name, so what counts is whether this very object is in
  // the list.
  Subject->SetCurrentColorway(Other->FindColorway("Embedded"), true);
  EXPECT_EQ(Subject->GetCurrentColorway(), Copy);
  EXPECT_EQ(TakeSaves(), 0u);

  // Null: nothing shown changes, the change is announced and saved.
  UMaterialInterface* Shown = Slot(Body, 0);
  Subject->SetCurrentColorway(nullptr, true);
  EXPECT_EQ(Subject->GetCurrentColorway(), nullptr);
  EXPECT_EQ(Slot(Body, 0), Shown);
  EXPECT_EQ(Subject->Changes, (FColorways{Copy, nullptr}));
  EXPECT_EQ(TakeSaves(), 1u);
  // The save drops the key, so a later load finds no current colourway named.
  EXPECT_EQ(CurrentName(ReadFile()), "<absent>");
}

TEST_F(ColorwayTest, ApplySkipsUnmatchedListsAndKeepsSlotsPastTheList) {
  UColorway* Copy = Subject->DuplicateColorway(Embedded);
  // The copy has not been applied yet, so these are still the instances the meshes were made with.
  UMaterialInterface* BodySecond = Slot(Body, 1);
  UMaterialInterface* LegsFirst = Slot(Legs, 0);
  // Leaves one section for Body's two slots; the second slot must keep what it shows.
  Copy->MeshMaterialLists[0]->SectionMaterials.pop_back();
  // No mesh has this name, so the list is skipped and Legs keeps its material.
  Copy->MeshMaterialLists[1]->MeshName = "Table";
  Section(Copy, 0, 0)->MaterialID = "Lib:Nowhere";

  // Called directly on the colourway, which need not be the current one to be applied.
  Copy->Apply(Subject);
  // An id the library lacks shows no material at all.
  EXPECT_EQ(Slot(Body, 0), nullptr);
  EXPECT_EQ(Slot(Body, 1), BodySecond);
  EXPECT_EQ(Slot(Legs, 0), LegsFirst);
  // A null subject must be accepted without effect.
  Copy->Apply(nullptr);

  // Mesh names match ignoring case.
  Copy->MeshMaterialLists[1]->MeshName = "LEGS";
  Copy->Apply(Subject);
  // Only the name of the list changed between the two calls, so the match is what brings the
  // material in.
  EXPECT_EQ(Slot(Legs, 0), Section(Copy, 1, 0)->GetMaterial());
}

TEST_F(ColorwayTest, TheFileRoundTripsInEitherEncoding) {
  const FString TexturePath = ModelFolder() + "tex/wood.png";
  // The content need not be a real image, but the file has to exist, or the stored path would not
  // be read back.
  ASSERT_TRUE(FFileHelper::SaveStringToFile("not decoded here", TexturePath));
  struct Case {
    const char* Name;
    bool bUtf16;
  };
  for (const Case& C : {Case{"Walnut", false}, Case{"Nussbaum \xC3\xA4", true}}) {
    SCOPED_TRACE(C.Name);
    auto* Wood = NewObject<UTexture2D>(GetTransientPackage());
    // The map is the only link here between Wood and its path, and saving needs the path. In the
    // second round the entry is replaced by a new texture.
    Subject->ImagePathToTextureMap.Add(TexturePath, Wood);
    UColorway* Stored = Subject->DuplicateColorway(Embedded);
    Subject->RenameColorway(Stored, C.Name);
    USectionMaterial* Seat = Section(Stored, 0, 0);
    // The edits pass false so that they are not written one by one; the save comes with
    // SetCurrentColorway below.
    Seat->SetScalar("RoughnessFactor", 0.25f, false);
    Seat->SetVector("BaseColor", FLinearColor(0.1f, 0.2f, 0.3f, 1.0f), false);
    Seat->SetTexture("BaseColorTexture", Wood, false);
    Section(Stored, 1, 0)->SetMaterialID("Lib:Blue");
    Subject->SetCurrentColorway(Stored, true);

    std::vector<uint8> Raw;
    ASSERT_TRUE(FFileHelper::LoadFileToArray(Raw, ColorwayFile()));
    ASSERT_GE(Raw.size(), 2u);
    // The name decides the encoding: the ASCII "Walnut" stays 8-bit, the name with an umlaut makes
    // the file UTF-16.
    EXPECT_EQ(Raw[0] == 0xFF && Raw[1] == 0xFE, C.bUtf16);

    // A fresh import of the same model reads it back.
    ATestColorwaySubject* Fresh = MakeSubject(Subject->ModelFileName);
    UColorway* FreshEmbedded = Fresh->FindColorway("Embedded");
    ASSERT_TRUE(Fresh->LoadColorways());
    ASSERT_EQ(Fresh->GetColorways().size(), 2u);
    UColorway* Read = Fresh->GetColorways()[1];
    // Loading adds to the list and keeps the embedded object itself, still first.
    EXPECT_EQ(Fresh->GetColorways()[0], FreshEmbedded);
    EXPECT_EQ(Read->Name, C.Name);
    EXPECT_EQ(Fresh->GetCurrentColorway(), Read);
    // Loading applies the stored current colourway and fires one event for it.
    EXPECT_EQ(Fresh->Changes, (FColorways{Read}));
    EXPECT_EQ(Fresh->Uploads.size(), 0u);  // reading writes nothing

    const USectionMaterial* ReadSeat = Section(Read, 0, 0);
    EXPECT_EQ(ReadSeat->MaterialID, FName("Lib:Red"));
    EXPECT_EQ(ReadSeat->OverriddenScalars.FindRef("RoughnessFactor"), 0.25f);
    EXPECT_EQ(ReadSeat->OverriddenVectors.FindRef("BaseColor"), FLinearColor(0.1f, 0.2f, 0.3f, 1.0f));
    UTexture2D* ReadWood = ReadSeat->OverriddenTextures.FindRef("BaseColorTexture");
    ASSERT_NE(ReadWood, nullptr);
    // The texture read for the override is entered in the map under its full path, although the
    // file may store it relative to the model.
    EXPECT_EQ(Fresh->ImagePathToTextureMap.FindRef(TexturePath), ReadWood);
    // A section that was not edited keeps the 0.8 it was copied with.
    EXPECT_EQ(Section(Read, 0, 1)->OverriddenScalars.FindRef("RoughnessFactor"), 0.8f);
    EXPECT_EQ(Section(Read, 1, 0)->MaterialID, FName("Lib:Blue"));
    EXPECT_EQ(Slot(Fresh->GetComponents<UKelvoProceduralMeshComponent>().back(), 0),
              Section(Read, 1, 0)->GetMaterial());

    // Goes back to Embedded before deleting, so the next round starts with a one-entry list and
    // the count of 2 after loading holds again.
    Subject->SetCurrentColorway(Embedded, false);
    Subject->DeleteColorway(Stored);
  }
}

TEST_F(ColorwayTest, StoredColorwaysOverlayTheEmbeddedOne) {
  ASSERT_TRUE(WriteFile(R"({"Colorways": [
      {"Name": "Plain", "Meshes": [
        {"MeshName": "body", "Sections": [{"MaterialID": "Lib:Blue"}]},
        {"MeshName": "Ghost", "Sections": [{"MaterialID": "Lib:Red"}]}]},
      5,
      {"Name": "Bold", "Meshes": [
        {"MeshName": "Legs", "Sections": [{}, {"MaterialID": "Lib:Blue"}, {"MaterialID": "Lib:Red",
          "Scalars": {"MetallicFactor": 1}}]}]}],
    "CurrentColorway": "bold"})"));
  ASSERT_TRUE(Subject->LoadColorways());
  const FColorways& All = Subject->GetColorways();
  // Embedded and one for each of the three stored elements, the number 5 included.
  ASSERT_EQ(All.size(), 4u);
  UColorway* Plain = All[1];
  UColorway* Bold = All[3];
  EXPECT_EQ(Plain->Name, "Plain");
  EXPECT_EQ(All[2]->Name, "");  // not an object: read as an empty one
  EXPECT_EQ(Bold->Name, "Bold");

  // A listed section replaces its overrides; the others keep the embedded ones.
  EXPECT_EQ(Section(Plain, 0, 0)->MaterialID, FName("Lib:Blue"));
  // The file lists this section without Scalars, so the 0.8 of the embedded one is gone instead of
  // being kept beside the new material.
  EXPECT_TRUE(Section(Plain, 0, 0)->OverriddenScalars.IsEmpty());
  // The file gives Body only one section; the second comes from the embedded copy.
  EXPECT_EQ(Section(Plain, 0, 1)->OverriddenScalars.FindRef("RoughnessFactor"), 0.8f);
  EXPECT_EQ(Plain->MeshMaterialLists[0]->MeshName, "body");  // the file's spelling
  ASSERT_EQ(Plain->MeshMaterialLists.size(), 2u);            // no mesh the model lacks
  EXPECT_EQ(Plain->MeshMaterialLists[1]->MeshName, "Legs");

  // Sections past the mesh's list are added and applied to those slots.
  ASSERT_EQ(Bold->MeshMaterialLists[1]->SectionMaterials.size(), 3u);
  // The empty object names no material, so the embedded id stays.
  EXPECT_EQ(Section(Bold, 1, 0)->MaterialID, FName("Lib:Red"));
  EXPECT_EQ(Section(Bold, 1, 2)->OverriddenScalars.FindRef("MetallicFactor"), 1.0f);
  // The file says "bold"; the name is matched ignoring case.
  EXPECT_EQ(Subject->GetCurrentColorway(), Bold);
  EXPECT_EQ(Subject->Changes, (FColorways{Bold}));
  // Legs was made with one slot, so slots 1 and 2 exist only because the added sections were
  // applied.
  EXPECT_EQ(Slot(Legs, 1), Section(Bold, 1, 1)->GetMaterial());
  EXPECT_EQ(Slot(Legs, 2), Section(Bold, 1, 2)->GetMaterial());
  EXPECT_EQ(Subject->Uploads.size(), 0u);
}

TEST_F(ColorwayTest, ABadFileNeverLosesTheEmbeddedColorway) {
  struct Case {
    const char* Label;
    const char* Text;  // null: no file
    bool bRead;
  };
  // A file counts as read once its root is a JSON object, whatever its members hold; members of
  // the wrong type are passed over or taken as text. An array as the root, text that is not JSON,
  // and a missing file are not read.
  const Case Cases[] = {
      {"no file", nullptr, false},
      {"not JSON", "colorways: yes", false},
      {"truncated", R"({"Colorways": [{"Name": "Half", "Meshes": [{"MeshName": "Bo)", false},
      {"array root", R"([{"Name": "A"}])", false},
      {"Colorways not an array", R"({"Colorways": {"Name": "A"}, "CurrentColorway": "Embedded"})", true},
      {"unknown current", R"({"Colorways": [], "CurrentColorway": "Nobody"})", true},
      {"wrong types", R"({"Colorways": [{"Name": 7, "Meshes": {"MeshName": "Body"}}], "CurrentColorway": true})", true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Label);
    // Removes the file of the case before, or "no file" would find it.
    IFileManager::Get().Delete(ColorwayFile());
    if (C.Text) {
      ASSERT_TRUE(WriteFile(C.Text));
    }
    // Set directly, so that the reset itself fires no event and writes nothing.
    Subject->Colorways = {Embedded};
    Subject->CurrentColorway = Embedded;
    Subject->Changes.clear();
    EXPECT_EQ(Subject->LoadColorways(), C.bRead);
    ASSERT_FALSE(Subject->GetColorways().empty());
    EXPECT_EQ(Subject->GetColorways()[0], Embedded);
    // A current name that fits no colourway leaves Embedded in place, and no event fires.
    EXPECT_EQ(Subject->GetCurrentColorway(), Embedded);
    EXPECT_TRUE(Subject->Changes.empty());
  }
  // "Name": 7 reads as the text "7"; the mesh list stays the embedded copy.
  ASSERT_EQ(Subject->GetColorways().size(), 2u);
  // Looks at what the last case left behind, so "wrong types" has to stay last in the table.
  EXPECT_EQ(Subject->GetColorways()[1]->Name, "7");
  EXPECT_EQ(Subject->GetColorways()[1]->MeshMaterialLists.size(), 2u);

  // Without "Embedded" there is nothing to read stored colourways onto.
  Subject->Colorways.clear();
  // The file of the last case is still there and could be read, so the false comes from the
  // missing embedded colourway.
  EXPECT_FALSE(Subject->LoadColorways());
  EXPECT_TRUE(Subject->GetColorways().empty());
}

TEST_F(ColorwayTest, EveryTruncationOfAFileReadsCleanly) {
  UColorway* Stored = Subject->DuplicateColorway(Embedded);
  Section(Stored, 0, 0)->SetVector("BaseColor", FLinearColor(0.5f, 0.5f, 0.5f, 1.0f), false);
  Section(Stored, 1, 0)->SetScalar("MetallicFactor", 1.0f, false);
  Subject->SetCurrentColorway(Stored, true);
  FString Whole;
  // The names are ASCII, so the file is 8-bit, and cutting the text by length cuts the file at the
  // same byte.
  ASSERT_TRUE(FFileHelper::LoadFileToString(Whole, ColorwayFile()));
  // Starts with an empty file and ends one byte short of the whole, so each possible cut is loaded
  // once.
  for (std::size_t Length = 0; Length < Whole.size(); ++Length) {
    SCOPED_TRACE(Length);
    {
      // The inner block closes the stream, which puts the bytes on disk before LoadColorways opens
      // the file.
      std::ofstream Out(ColorwayFile(), std::ios::binary | std::ios::trunc);
      Out << Whole.substr(0, Length);
    }
    Subject->Colorways = {Embedded};
    Subject->CurrentColorway = Embedded;
    // The result is not looked at, since what matters for each cut is that the load returns and
    // Embedded is still first.
    Subject->LoadColorways();
    ASSERT_FALSE(Subject->GetColorways().empty());
    ASSERT_EQ(Subject->GetColorways()[0], Embedded);
  }
}

TEST_F(ColorwayTest, RelativeTexturePathsStayInsideTheModelFolderAndAbsoluteOnesAreReadBack) {
  ASSERT_TRUE(FFileHelper::SaveStringToFile("inside", ModelFolder() + "tex/in.png"));
  ASSERT_TRUE(FFileHelper::SaveStringToFile("outside", Temp / "outside.png"));
  auto* EmbeddedImage = NewObject<UTexture2D>(GetTransientPackage());
  auto* CachedOutside = NewObject<UTexture2D>(GetTransientPackage());
  Subject->ImagePathToTextureMap.Add("Image_0", EmbeddedImage);
  // No cached.png is written to disk, so only the map can supply this texture.
  Subject->ImagePathToTextureMap.Add(Temp / "cached.png", CachedOutside);
  const FString Text = R"({"Colorways": [{"Name": "T", "Meshes": [{"MeshName": "Body", "Sections": [
      {"Textures": {"Inside": "tex/in.png", "Escaping": "../outside.png", "Absolute": ")" +
                       Temp / "outside.png" + R"(", "Embedded": "Image_0", "Cached": ")" + Temp / "cached.png" +
                       R"(", "Null": null, "Number": 5}}]}]}]})";
  ASSERT_TRUE(WriteFile(Text));
  ASSERT_TRUE(Subject->LoadColorways());
  ASSERT_EQ(Subject->GetColorways().size(), 2u);
  const TMap<FName, UTexture2D*>& Textures = Section(Subject->GetColorways()[1], 0, 0)->OverriddenTextures;
  // The null, the number and the path that climbs out leave no entry at all, not an entry with a
  // null texture; the rest keep the file's order.
  EXPECT_EQ(Textures.GetKeys(), (std::vector<FName>{"Inside", "Absolute", "Embedded", "Cached"}));
  EXPECT_NE(Textures.FindRef("Inside"), nullptr);
  // A relative path is resolved against the model folder first, and the full path becomes the key
  // in the map.
  EXPECT_EQ(Subject->ImagePathToTextureMap.FindRef(ModelFolder() + "tex/in.png"), Textures.FindRef("Inside"));
  EXPECT_EQ(Textures.FindRef("Embedded"), EmbeddedImage);
  // A texture already in the cache is reused whatever its path; a file the
  // user picked outside the folder is read from its absolute path, and a
  // relative path never climbs out of the folder.
  EXPECT_EQ(Textures.FindRef("Cached"), CachedOutside);
  EXPECT_EQ(Subject->ImagePathToTextureMap.FindRef(Temp / "outside.png"), Textures.FindRef("Absolute"));
  // From models/ the path "../outside.png" leads to a file that exists, so it is missing here
  // because it was refused, not because nothing was found.
  EXPECT_FALSE(Textures.Contains("Escaping"));
}

// A texture override the user picked, saved into the colourway file and
// read by a fresh import of the model: back from inside the folder and from
// an image elsewhere; never from what is not a plain file.
TEST_F(ColorwayTest, APickedTextureOverrideComesBackFromTheFileOnlyAsAnImage) {
  ASSERT_TRUE(FFileHelper::SaveStringToFile("inside", ModelFolder() + "tex/in.png"));
  std::filesystem::create_directories((Temp / "elsewhere").c_str());
  ASSERT_TRUE(FFileHelper::SaveStringToFile("elsewhere", Temp / "elsewhere/out.png"));
  // It is named like an image and exists, so only its kind of file can rule it out.
  ASSERT_EQ(::mkfifo((Temp / "elsewhere/pipe.png").c_str(), 0600), 0);
  struct FCase {
    const char* Name;
    FString Picked;
    bool bComesBack;
  };
  // The last two paths have no file behind them, whether outside or inside the model folder, and
  // give no texture either way.
  const FCase Cases[] = {
      {"inside the model folder", ModelFolder() + "tex/in.png", true},
      {"an image elsewhere", Temp / "elsewhere/out.png", true},
      {"a FIFO", Temp / "elsewhere/pipe.png", false},
      {"a folder", Temp / "elsewhere", false},
      {"a file since removed", Temp / "elsewhere/gone.png", false},
      {"a file since removed from the model folder", ModelFolder() + "tex/gone.png", false},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto* Picked = NewObject<UTexture2D>(GetTransientPackage());
    // Gives the texture its path even where no file exists, so the path can be saved and it is the
    // later read that decides.
    Subject->ImagePathToTextureMap.Add(C.Picked, Picked);
    UColorway* Stored = Subject->DuplicateColorway(Embedded);
    Section(Stored, 0, 0)->SetTexture("BaseColorTexture", Picked, false);
    Subject->SetCurrentColorway(Stored, true);

    // The new subject's map lacks the picked path, so the texture can only come from the disk.
    ATestColorwaySubject* Fresh = MakeSubject(Subject->ModelFileName);
    ASSERT_TRUE(Fresh->LoadColorways());
    ASSERT_EQ(Fresh->GetColorways().size(), 2u);
    const UTexture2D* Read = Section(Fresh->GetColorways()[1], 0, 0)->OverriddenTextures.FindRef("BaseColorTexture");
    EXPECT_EQ(Read != nullptr, C.bComesBack);
    if (C.bComesBack) {
      EXPECT_EQ(Fresh->ImagePathToTextureMap.FindRef(C.Picked), Read) << "read from where it was picked";
    }

    // Undoes the case: with the copy deleted the next load again finds one stored colourway, and
    // with the map entry gone the next texture is tied to its own path alone.
    Subject->SetCurrentColorway(Embedded, false);
    Subject->DeleteColorway(Stored);
    Subject->ImagePathToTextureMap.Remove(C.Picked);
  }
}

TEST_F(ColorwayTest, WritesGoBesideTheModelAndAreHandedOnOnACloudMachine) {
  Subject->DuplicateColorway(Embedded);
  ASSERT_FALSE(Subject->Uploads.empty());
  // The upload is given the full path of the file just written.
  EXPECT_EQ(Subject->Uploads.back(), ColorwayFile());
  TakeSaves();

  // A model without an extension gets the extension appended, never its own name.
  ASSERT_TRUE(FFileHelper::SaveStringToFile("model", ModelFolder() + "stool"));
  // The file's path is taken from this field at the time of the save, so from here on the writes
  // go beside "stool".
  Subject->ModelFileName = ModelFolder() + "stool";
  EXPECT_TRUE(Subject->SaveColorways());
  EXPECT_EQ(TakeSaves(), 1u);
  EXPECT_TRUE(FPaths::FileExists(ModelFolder() + "stool.colorways"));
  FString Model;
  ASSERT_TRUE(FFileHelper::LoadFileToString(Model, ModelFolder() + "stool"));
  // Appending the extension keeps the save away from the model file, whose content has to be as it
  // was.
  EXPECT_EQ(Model, "model");

  Subject->bRunningCloudMachine = false;
  // Off a cloud machine the file is still written and the result is true; only the upload is left
  // out.
  EXPECT_TRUE(Subject->SaveColorways());
  EXPECT_EQ(TakeSaves(), 0u);
  Subject->bRunningCloudMachine = true;

  // No model, or a folder that cannot be written: false and nothing handed on.
  Subject->ModelFileName = "";
  // An empty model path gives no place to write to.
  EXPECT_FALSE(Subject->SaveColorways());
  // Here "stool" is the plain file from above, so it cannot serve as a folder and the write fails.
  Subject->ModelFileName = ModelFolder() + "stool/inner.fbx";
  EXPECT_FALSE(Subject->SaveColorways());
  EXPECT_EQ(TakeSaves(), 0u);
}

}  // namespace
