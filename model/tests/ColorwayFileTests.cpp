/*
 * Checks the file side of colourways: naming the file after the model, turning texture paths into
 * their stored form and back, and reading and writing the file itself. The path tests build a
 * small tree with images inside and outside a model folder and compare results with tables of
 * cases. The reading and writing tests pass a serializer through a file and look at the raw bytes
 * too. Each fixture works in its own temporary folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "engine/core/FileHelper.h"
#include "engine/core/tests/TempDir.h"
#include "engine/object/WeakObjectPtr.h"
#include "model/colorways/ColorwayFile.h"
#include "session/Serializer.h"

namespace {

using namespace kelvo::colorways;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; callers check the
// size before they index the result.
std::vector<uint8> Bytes(const FString& Path) {
  std::vector<uint8> Out;
  EXPECT_TRUE(FFileHelper::LoadFileToArray(Out, Path));
  return Out;
}

TEST(ColorwayFilePath, ReplacesOnlyTheLastExtensionAndNeverNamesTheModel) {
  struct Case {
    const char* Model;
    const char* Expected;
  };
  // Only a dot after the last slash or backslash starts an extension, so "/m.dir/chair" gets one
  // appended. A model that already ends in .COLORWAYS gets a second extension, which keeps the
  // result different from the model's own path.
  const Case Cases[] = {
      {"C:/Models/chair.fbx", "C:/Models/chair.colorways"},
      {"/m/a.tar.gz", "/m/a.tar.colorways"},
      {"/m/chair", "/m/chair.colorways"},
      {"/m.dir/chair", "/m.dir/chair.colorways"},
      {"C:\\m.d\\chair", "C:\\m.d\\chair.colorways"},
      {"/m/chair.", "/m/chair.colorways"},
      {"/m/chair.COLORWAYS", "/m/chair.COLORWAYS.colorways"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Model);
    EXPECT_EQ(GetColorwayFilePath(C.Model), C.Expected);
  }
}

// The model folder is models/set with tex/a.png in it; outside/b.png and up.png exist in the same
// temporary folder but beyond the model folder.
class TexturePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Temp.Get().empty());
    // Has no slash at the end, so the paths built from it below add one.
    Model = Temp / "models/set";
    std::filesystem::create_directories(Model + "/tex");
    std::filesystem::create_directories(Temp / "outside");
    ASSERT_TRUE(FFileHelper::SaveStringToFile("x", Model + "/tex/a.png"));
    ASSERT_TRUE(FFileHelper::SaveStringToFile("x", Temp / "outside/b.png"));
    ASSERT_TRUE(FFileHelper::SaveStringToFile("x", Temp / "up.png"));
  }
  FTempDir Temp;
  FString Model;
};

TEST_F(TexturePathTest, StoredPathsResolveOnlyInsideTheModelFolderTree) {
  // By its text "link/b.png" lies inside the model folder, but the link leads to outside/b.png, so
  // the check has to follow links.
  std::filesystem::create_directory_symlink(Temp / "outside", std::filesystem::path(Model + "/link"));
  struct Case {
    const char* Stored;
    const char* Expected;  // relative to the model folder; null: refused
  };
  // Dots are folded before the check: "./tex/../a.png" stays inside as "a.png", while
  // "tex/../../a.png" ends one level above the folder. Backslashes count as separators on every
  // platform. The file need not exist, as "missing/c.png" shows, but the folder itself, ".", is
  // refused.
  const Case Cases[] = {
      {"tex/a.png", "tex/a.png"},
      {"tex\\a.png", "tex/a.png"},
      {"./tex/../a.png", "a.png"},
      {"missing/c.png", "missing/c.png"},
      {"../a.png", nullptr},
      {"tex/../../a.png", nullptr},
      {"../../../../../../../etc/passwd", nullptr},
      {"/etc/passwd", nullptr},
      {"\\etc\\passwd", nullptr},
      {"C:/Windows/x.png", nullptr},
      {"link/b.png", nullptr},
      {".", nullptr},
      {"", nullptr},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Stored);
    EXPECT_EQ(ResolveConfinedTexturePath(C.Stored, Model), C.Expected ? Model + "/" + C.Expected : FString());
  }
  // Without a model folder there is nothing a relative path could be confined to, so it is
  // refused.
  EXPECT_EQ(ResolveConfinedTexturePath("tex/a.png", ""), "");
}

TEST_F(TexturePathTest, StoredTexturePathIsRelativeInsideTheFolderAndAbsoluteElsewhere) {
  EXPECT_EQ(MakeStoredTexturePath(Model + "/tex/a.png", Model), "tex/a.png");
  // Outside the folder, also through a link inside it: read back from where it is.
  EXPECT_EQ(MakeStoredTexturePath(Temp / "up.png", Model), Temp / "up.png");
  EXPECT_EQ(MakeStoredTexturePath(Model + "/link/b.png", Model), Model + "/link/b.png");
  // An embedded image's key, and a path with no file behind it, stay as they are.
  EXPECT_EQ(MakeStoredTexturePath("Image_0", Model), "Image_0");
  EXPECT_EQ(MakeStoredTexturePath(Model + "/tex/gone.png", Model), Model + "/tex/gone.png");
}

TEST_F(TexturePathTest, WhatIsStoredIsWhatIsReadBackAndOnlyAsAnImageFile) {
  const FString Fifo = Temp / "outside/pipe.png";
  // A FIFO can carry an image's name, but opening it to read blocks until something writes to it,
  // so the name alone must not decide.
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  struct Case {
    FString Picked;
    bool bReadBack;
  };
  const Case Cases[] = {
      {Model + "/tex/a.png", true},    // inside: relative
      {Temp / "outside/b.png", true},  // elsewhere: absolute
      {Temp / "up.png", true},
      {Fifo, false},
      {Temp / "outside", false},  // a folder
      {Temp / "outside/missing.png", false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Picked);
    // Picked goes through both steps as in a save and a later load: the stored form may be
    // relative or absolute, and the second step decides whether it is a file to read.
    const FString Stored = MakeStoredTexturePath(C.Picked, Model);
    const FString Read = ResolveStoredTexturePath(Stored, Model);
    EXPECT_EQ(Read.empty(), !C.bReadBack) << Stored;
    if (C.bReadBack) {
      // Both sides are made canonical so that a temporary folder reached through a link does not
      // fail the comparison.
      EXPECT_EQ(std::filesystem::weakly_canonical(Read.c_str()), std::filesystem::weakly_canonical(C.Picked.c_str()));
    }
  }
  // A device is not a regular file, and reading this one would not come to an end.
  EXPECT_EQ(ResolveStoredTexturePath("/dev/zero", Model), "");
  EXPECT_EQ(ResolveStoredTexturePath("../up.png", Model), "") << "relative paths stay confined";
}

class ColorwayFileIoTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(Temp.Get().empty()); }
  // The strong pointer keeps the serializer from being collected while the test uses it.
  static TStrongObjectPtr<USerializer> Named(const FString& Name) {
    TStrongObjectPtr<USerializer> S(NewObject<USerializer>());
    S->WriteString("CurrentColorway", Name);
    return S;
  }
  FTempDir Temp;
};

TEST_F(ColorwayFileIoTest, WritesEightBitOrUtf16AndReadsBothBack) {
  struct Case {
    const char* Name;
    bool bUtf16;
  };
  // The second name holds non-ASCII characters as UTF-8 bytes, which is what switches the file to
  // UTF-16.
  const Case Cases[] = {{"Colorway", false}, {"Caf\xC3\xA9 \xE2\x82\xAC", true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Both cases use one path, so the second write also has to replace the first file.
    const FString Path = Temp / "chair.colorways";
    ASSERT_TRUE(WriteColorwayFile(*Named(C.Name).Get(), Path));
    const std::vector<uint8> Raw = Bytes(Path);
    ASSERT_GE(Raw.size(), 2u);
    // FF FE is the byte order mark of little-endian UTF-16; the 8-bit form has no mark and starts
    // with the JSON itself.
    EXPECT_EQ(Raw[0] == 0xFF && Raw[1] == 0xFE, C.bUtf16);
    if (!C.bUtf16) {
      EXPECT_EQ(Raw[0], '{');
    }

    TStrongObjectPtr<USerializer> Back(NewObject<USerializer>());
    ASSERT_TRUE(ReadColorwayFile(*Back.Get(), Path));
    FString Name;
    ASSERT_TRUE(Back->ReadString("CurrentColorway", Name));
    EXPECT_EQ(Name, C.Name);
  }
}

TEST_F(ColorwayFileIoTest, UnreadableFilesLeaveTheSerializerAlone) {
  ASSERT_TRUE(FFileHelper::SaveStringToFile("{\"Colorways\": [{\"Name\": ", Temp / "truncated.colorways"));
  ASSERT_TRUE(FFileHelper::SaveStringToFile("[1, 2]", Temp / "array.colorways"));
  ASSERT_TRUE(FFileHelper::SaveStringToFile("", Temp / "empty.colorways"));
  {
    // resize_file needs an existing file, so an empty one is made and closed first, then grown to
    // one byte past the limit without writing that much data.
    std::FILE* Big = std::fopen((Temp / "big.colorways").c_str(), "wb");
    ASSERT_NE(Big, nullptr);
    std::fclose(Big);
    std::filesystem::resize_file(std::filesystem::path(Temp / "big.colorways"),
                                 static_cast<std::uintmax_t>(MaxColorwayFileBytes) + 1);
  }
  for (const char* File :
       {"truncated.colorways", "array.colorways", "empty.colorways", "big.colorways", "missing.colorways"}) {
    SCOPED_TRACE(File);
    // Holds a value before the read, so a failed read that cleared or half filled the serializer
    // would show.
    TStrongObjectPtr<USerializer> S = Named("Kept");
    EXPECT_FALSE(ReadColorwayFile(*S.Get(), Temp / File));
    FString Name;
    EXPECT_TRUE(S->ReadString("CurrentColorway", Name));
    EXPECT_EQ(Name, "Kept");
  }
}

TEST_F(ColorwayFileIoTest, AWriteIntoAFolderThatCannotExistFails) {
  // A plain file stands where the path needs a folder, so the folder cannot be made.
  ASSERT_TRUE(FFileHelper::SaveStringToFile("x", Temp / "plain"));
  EXPECT_FALSE(WriteColorwayFile(*Named("New").Get(), Temp / "plain/chair.colorways"));
}

}  // namespace
