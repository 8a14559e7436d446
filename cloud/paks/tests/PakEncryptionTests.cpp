// Encrypted packs open only with their key: the content registers it by GUID
// and Base64 text, a pack whose key is missing is refused with one line that
// names the key, and a wrong key or a changed byte is refused, never read.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "cloud/paks/PakKeyText.h"
#include "cloud/paks/PakLoaderLibrary.h"
#include "cloud/paks/tests/PakTestSupport.h"
#include "engine/core/Guid.h"
#include "engine/core/testing/ScopedEnv.h"
#include "engine/framework/JsonAsset.h"
#include "engine/framework/PackageName.h"
#include "engine/image/Material.h"
#include "engine/pak/PakEncryption.h"
#include "engine/pak/PakFile.h"
#include "engine/pak/PakPlatformFile.h"

namespace {

namespace fs = std::filesystem;

// The refusal message is compared with this exact text, so it has to stay in the uppercase, dashed
// form that the message prints between braces.
constexpr const char* kGuidText = "4E2A7C10-9B3D-4F55-8A61-0C2D3E4F5A6B";

// Binary mode keeps the bytes as they lie on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadBytes(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::stringstream Bytes;
  Bytes << In.rdbuf();
  return Bytes.str();
}

// Replaces the whole file. The temporary stream closes at the end of the statement, so the bytes
// are on disk before the next line opens the pack.
void WriteBytes(const fs::path& File, const std::string& Bytes) {
  std::ofstream(File, std::ios::binary | std::ios::trunc) << Bytes;
}

// Mounts, keys and the cache folder belong to process-wide objects, so the fixture resets them
// around each test. A key left behind by one test would let another test's sealed pack open.
class PakEncryptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test binaries that run at the same time apart; a folder left by an
    // earlier process with the same id is cleared first.
    Dir = fs::temp_directory_path() / ("kelvo-pak-enc-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    FPakPlatformFile::Get().SetCacheFolder((Dir / "cache").string());
    FPakEncryptionKeys::Get().Reset();
    ASSERT_TRUE(FGuid::Parse(kGuidText, Guid));
  }
  void TearDown() override {
    // Packs are unmounted before their folder is deleted, so no mount outlives its file. The
    // content root is a separate registration and is taken back on its own.
    for (const FString& Pak : UPakLoaderLibrary::GetMountedPakFilenames()) UPakLoaderLibrary::UnmountPakFile(Pak);
    FPackageName::UnregisterMountPoint("/Vault/");
    FPakEncryptionKeys::Get().Reset();
    fs::remove_all(Dir);
  }
  // Builds Vault.pak, then seals it into Vault.pak.enc.pak and returns that path. It does not
  // register the key, so a test chooses whether the pack can be opened.
  FString SealedVault() {
    const FString Plain = kelvo::test::MakeTestPak(
        Dir, "Vault.pak",
        {{"PakManifest.json", R"({"MountPoint": "Plugins/"})"},
         {"Vault/AssetRegistry.bin", kelvo::test::MakeTestRegistry({{"/Vault/M_Gold.M_Gold", "Material"}})},
         {"Vault/Content/M_Gold.json", R"({"Class": "Material", "VectorParameters": {"Tint": [1, 0.8, 0, 1]}})"}});
    return kelvo::test::EncryptTestPak(Plain, Guid, kelvo::test::TestPakKey());
  }
  // Seed 7 gives the key that SealedVault seals with. Another seed registers different bytes under
  // the same GUID, which makes a wrong key and not a missing one.
  bool RegisterTestKey(uint8 Seed = 7) {
    return UPakLoaderLibrary::RegisterEncryptionKey(kGuidText, kelvo::test::Base64Of(kelvo::test::TestPakKey(Seed)));
  }
  fs::path Dir;
  FGuid Guid;
};

TEST_F(PakEncryptionTest, KeysAreCheckedBeforeTheyAreHandedOn) {
  const FString Key = kelvo::test::Base64Of(kelvo::test::TestPakKey());
  // Forty characters are ten whole Base64 groups, so this text decodes without error and can only
  // be refused for its length.
  const FString Short = kelvo::test::Base64Of(kelvo::test::TestPakKey()).substr(0, 40);  // 30 bytes
  const struct {
    FString Guid;
    FString Key;
    bool bRegistered;
  } Cases[] = {
      {kGuidText, Key, true},
      {"{4E2A7C10-9B3D-4F55-8A61-0C2D3E4F5A6B}", Key, true},
      {"4e2a7c109b3d4f558a610c2d3e4f5a6b", Key, true},
      {"", Key, true},  // the all-zero GUID
      {kGuidText, "", false},
      {"not-a-guid", Key, false},
      {"4E2A7C10-9B3D-4F55-8A61", Key, false},
      {kGuidText, "not base64!", false},
      {kGuidText, Key.substr(0, Key.size() - 1), false},
      {kGuidText, Short, false},
      {kGuidText, Key + "AAAA", false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Guid + " / " + Case.Key);
    // Without this reset, a key accepted in an earlier case would still be found under the same
    // GUID and hide a failed registration.
    FPakEncryptionKeys::Get().Reset();
    EXPECT_EQ(UPakLoaderLibrary::RegisterEncryptionKey(Case.Guid, Case.Key), Case.bRegistered);
    FGuid Expected;
    // Text that does not parse leaves no GUID to look up, so the case ends after checking that a
    // refusal was expected. Empty text skips the parse, and Expected keeps its default value for
    // the lookup.
    if (!Case.Guid.empty() && !FGuid::Parse(Case.Guid, Expected)) {
      EXPECT_FALSE(Case.bRegistered);
      continue;
    }
    const std::optional<FPakAesKey> Held = FPakEncryptionKeys::Get().Find(Expected);
    EXPECT_EQ(Held.has_value(), Case.bRegistered);
    if (Held) {
      EXPECT_EQ(*Held, kelvo::test::TestPakKey());
    }
  }
}

TEST_F(PakEncryptionTest, Base64IsReadStrictly) {
  // In TQ==, T is 19 (010011) and Q is 16 (010000): the first eight bits give 01001101, "M", and
  // the four left over are zero. In TR==, R is 17 (010001), which gives the same byte but leaves
  // 0001, so it is refused.
  const struct {
    const char* Text;
    // No value means refused. That differs from an empty string, which is a successful decode to
    // zero bytes.
    std::optional<std::string> Bytes;
  } Cases[] = {
      {"", std::string()},      {"TWFu", std::string("Man")}, {"TWE=", std::string("Ma")}, {"TQ==", std::string("M")},
      {"TQ=", std::nullopt},    {"T===", std::nullopt},       {"TW=u", std::nullopt},      {"TWF u", std::nullopt},
      {"TWFu\n", std::nullopt}, {"TR==", std::nullopt},  // leftover bits that a strict writer never sets
      {"-_-_", std::nullopt},                            // the URL alphabet is not the standard one
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    const auto Decoded = kelvo::paks::DecodeBase64(Case.Text);
    // The assertion leaves the test on a mismatch, so Case.Bytes is known to hold a value when it
    // is dereferenced below.
    ASSERT_EQ(Decoded.has_value(), Case.Bytes.has_value());
    if (Decoded) {
      EXPECT_EQ(std::string(Decoded->begin(), Decoded->end()), *Case.Bytes);
    }
  }
}

TEST_F(PakEncryptionTest, ASealedPackShowsNothingOfItsContent) {
  const std::string Bytes = ReadBytes(SealedVault());
  // A ZIP archive stores entry names unencoded even when the data is compressed, so the seal has
  // to cover the names too. The last pattern is the signature that starts a ZIP local file header.
  for (const char* Plain : {"PakManifest.json", "M_Gold", "AssetRegistry", "PK\x03\x04"})
    EXPECT_EQ(Bytes.find(Plain), std::string::npos) << Plain;
}

TEST_F(PakEncryptionTest, APackWhoseKeyIsNotRegisteredIsRefusedByName) {
  const FString Pak = SealedVault();
  const FPakFile Reader(Pak);
  EXPECT_FALSE(Reader.IsValid());
  EXPECT_EQ(Reader.GetError(),
            "the pack " + Pak + " is encrypted with the key {" + FString(kGuidText) + "}, which is not registered");
  // The starting value of -1 shows that a failed check leaves the caller's size untouched.
  int64 Size = -1;
  EXPECT_FALSE(UPakLoaderLibrary::IsValidPakFile(Pak, Size));
  EXPECT_EQ(Size, -1);
  EXPECT_FALSE(UPakLoaderLibrary::MountPakFileEasy(Pak));
  EXPECT_FALSE(UPakLoaderLibrary::MountPakFile(Pak, ""));
  EXPECT_TRUE(UPakLoaderLibrary::GetFilesInPak(Pak, false).empty());
  EXPECT_TRUE(UPakLoaderLibrary::GetMountedPakFilenames().empty());
}

TEST_F(PakEncryptionTest, WithItsKeyAPackMountsAndLoads) {
  const FString Pak = SealedVault();
  ASSERT_TRUE(RegisterTestKey());
  int64 Size = 0;
  ASSERT_TRUE(UPakLoaderLibrary::IsValidPakFile(Pak, Size));
  // The reported size is that of the sealed file on disk, not of the archive inside it.
  EXPECT_EQ(Size, static_cast<int64>(fs::file_size(Pak)));
  EXPECT_EQ(UPakLoaderLibrary::GetFilesInPak(Pak, false),
            (std::vector<FString>{"Vault/AssetRegistry.bin", "Vault/Content/M_Gold.json"}));
  ASSERT_TRUE(UPakLoaderLibrary::MountPakFileEasy(Pak));
  // The manifest's mount point puts the file at Plugins/Vault/Content/M_Gold.json, and the asset
  // is asked for as /Vault/M_Gold.
  UMaterial* Gold = UPakLoaderLibrary::GetPakFileMaterial("/Vault/M_Gold");
  ASSERT_NE(Gold, nullptr);
  FLinearColor Tint;
  ASSERT_TRUE(Gold->GetVectorParameterValue("Tint", Tint));
  EXPECT_FLOAT_EQ(Tint.G, 0.8f);
}

// The plain bytes of an open sealed pack never get a name on a disk: the
// temporary folder stays empty while the pack is open and mounted.
TEST_F(PakEncryptionTest, AnOpenSealedPackLeavesNoPlainCopyInTheTemporaryFolder) {
  // The pack is built and sealed before TMPDIR changes, so whatever the helpers write stays out of
  // the folder being watched.
  const FString Pak = SealedVault();
  ASSERT_TRUE(RegisterTestKey());
  const fs::path Temporary = Dir / "tmp";
  fs::create_directories(Temporary);
  const kelvo::test::FScopedEnv Tmp("TMPDIR", FString(Temporary.string()));
  // Reader lives until the end of the test, so the folder is checked while the pack is both open
  // and mounted.
  const FPakFile Reader(Pak);
  ASSERT_TRUE(Reader.IsValid()) << Reader.GetError();
  ASSERT_TRUE(UPakLoaderLibrary::MountPakFileEasy(Pak));
  ASSERT_NE(UPakLoaderLibrary::GetPakFileMaterial("/Vault/M_Gold"), nullptr);
  EXPECT_TRUE(fs::is_empty(Temporary));
}

TEST_F(PakEncryptionTest, AWrongKeyOrAChangedByteIsRefused) {
  const FString Pak = SealedVault();
  const std::string Sealed = ReadBytes(Pak);
  // The GUID is now known but its key bytes are wrong, so the refusal comes from authentication
  // and carries a different message from that of a missing key.
  ASSERT_TRUE(RegisterTestKey(8));
  EXPECT_FALSE(FPakFile(Pak).IsValid());
  EXPECT_NE(FPakFile(Pak).GetError().find("the key is wrong or the pack was changed"), FString::npos);
  EXPECT_FALSE(UPakLoaderLibrary::MountPakFileEasy(Pak));

  // Registering the GUID again replaces the seed 8 key; the last check of this test depends on
  // that.
  ASSERT_TRUE(RegisterTestKey());
  // Each lambda runs at once on its own copy of the sealed bytes, so the changes do not add up.
  // XOR with a nonzero value is certain to change the byte. The offsets follow the pack's layout:
  // a 36-byte header with the nonce at byte 30, and a 16-byte tag at the end.
  const struct {
    const char* What;
    std::string Bytes;
  } Cases[] = {
      {"a byte of the nonce",
       [&] {
         std::string B = Sealed;
         B[30] ^= 1;
         return B;
       }()},
      {"a byte in the middle",
       [&] {
         std::string B = Sealed;
         B[B.size() / 2] ^= 0x40;
         return B;
       }()},
      {"a byte of the tag",
       [&] {
         std::string B = Sealed;
         B.back() ^= 1;
         return B;
       }()},
      {"the tag cut off", Sealed.substr(0, Sealed.size() - 16)},
      {"only the header", Sealed.substr(0, 36)},
      {"bytes added", Sealed + "more"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    WriteBytes(Pak, Case.Bytes);
    EXPECT_FALSE(FPakFile(Pak).IsValid());
    EXPECT_FALSE(UPakLoaderLibrary::MountPakFile(Pak, ""));
  }
  // The GUID is part of what is authenticated: naming another key with that key's bytes opens nothing.
  std::string Renamed = Sealed;
  Renamed[8] ^= 1;
  WriteBytes(Pak, Renamed);
  // The GUID is read back from the altered header and given the right key bytes. The lookup then
  // succeeds, and only the authentication of the header can refuse the pack.
  FPakEncryptionKeys::Get().Register(*kelvo::pak::ReadEncryptedPackKeyGuid(Pak), kelvo::test::TestPakKey());
  EXPECT_FALSE(FPakFile(Pak).IsValid());
  EXPECT_TRUE(UPakLoaderLibrary::GetMountedPakFilenames().empty());

  // The original bytes open again at the same path, which shows that the refusals came from the
  // changes and not from rewriting the file.
  WriteBytes(Pak, Sealed);
  EXPECT_TRUE(FPakFile(Pak).IsValid());
}

}  // namespace
