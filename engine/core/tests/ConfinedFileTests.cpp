/*
 * Builds a small folder tree on disk for each test and checks which paths ReadConfinedFile accepts
 * below a given root. One good read and one inner link show what is allowed. A table of refusals
 * then goes through both forms of the call, which must agree on the failure and its message.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "engine/core/ConfinedFile.h"
#include "engine/core/tests/TempDir.h"

namespace {

using kelvo::EErrorCode;

// A model folder with one file inside, a secret beside it, and the ways a
// name inside the folder can lead elsewhere.
class ConfinedFileTest : public ::testing::Test {
 protected:
  // The order matters: mkdir makes one level at a time, so "model" has to exist before "textures"
  // and the files in it.
  void SetUp() override {
    ASSERT_EQ(::mkdir((Dir / "model").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((Dir / "model/textures").c_str(), 0700), 0);
    std::ofstream(Dir / "model/buffer.bin") << "0123456789";
    std::ofstream(Dir / "secret.txt") << "not the model's";
    ASSERT_EQ(::symlink((Dir / "secret.txt").c_str(), (Dir / "model/escape.bin").c_str()), 0);
    // A relative target is resolved from the folder holding the link, so this leads to
    // model/buffer.bin.
    ASSERT_EQ(::symlink("buffer.bin", (Dir / "model/inside.bin").c_str()), 0);
  }
  FString Model() const { return Dir / "model"; }
  FTempDir Dir;
};

TEST_F(ConfinedFileTest, ReadsOnlyRegularFilesBelowTheFolder) {
  const kelvo::TExpected<kelvo::file::FFileBytes> Read =
      kelvo::file::ReadConfinedFile(Model(), Model() + "/buffer.bin", 1024);
  ASSERT_TRUE(Read) << Read.Error().Describe();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Read->Data.get()), Read->Size), "0123456789");
  // A link that stays inside the folder is followed like the file it names.
  EXPECT_TRUE(kelvo::file::IsConfinedFile(Model(), Model() + "/inside.bin"));

  // Each row has one reason to be refused. secret.txt does exist, so the two rows leading to it
  // must give InvalidArgument, not NotFound; the last row allows 4 bytes for a file of 10.
  const struct {
    FString Root;
    FString Path;
    uint64 MaxBytes;
    EErrorCode Code;
  } Refused[] = {
      {Dir / "no-such-model", Dir / "no-such-model/buffer.bin", 1024, EErrorCode::NotFound},
      {Model(), Model() + "/missing.bin", 1024, EErrorCode::NotFound},
      {Model(), Model() + "/textures", 1024, EErrorCode::WrongKind},
      {Model(), Model() + "/escape.bin", 1024, EErrorCode::InvalidArgument},
      {Model(), Model() + "/../secret.txt", 1024, EErrorCode::InvalidArgument},
      {Model(), Model() + "/buffer.bin", 4, EErrorCode::TooLarge},
  };
  for (const auto& Case : Refused) {
    const kelvo::TExpected<kelvo::file::FFileBytes> Result =
        kelvo::file::ReadConfinedFile(Case.Root, Case.Path, Case.MaxBytes);
    // Fatal, because Error() is read next and is only meaningful on a failure.
    ASSERT_FALSE(Result) << Case.Path;
    EXPECT_EQ(Result.Error().Code, Case.Code) << Case.Path << ": " << Result.Error().Describe();
    // The old form says the same words.
    FString Why;
    std::vector<uint8> Bytes;
    EXPECT_FALSE(kelvo::file::ReadConfinedFile(Case.Root, Case.Path, Case.MaxBytes, Bytes, &Why)) << Case.Path;
    EXPECT_EQ(Why, Result.Error().Message);
    EXPECT_TRUE(Bytes.empty());
  }
}

}  // namespace
