#pragma once
// Packs made for tests: a zip of the given files (path inside the pack ->
// bytes) written by ZipIt, as a pack's publisher would make it, its registry
// file, and its encrypted form.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "cloud/zip/Zipper.h"
#include "engine/core/String.h"
#include "engine/framework/AssetRegistryState.h"
#include "engine/pak/PakEncryption.h"

namespace kelvo::test {

using FPakEntries = std::vector<std::pair<FString, FString>>;

// Writes <Dir>/<Name>; its sources go to <Dir>/src/<Name>/.
inline FString MakeTestPak(const std::filesystem::path& Dir, const FString& Name, const FPakEntries& Files) {
  UZipper* Zipper = UZipper::CreateZipper();
  int Index = 0;
  for (const auto& [Path, Bytes] : Files) {
    const std::filesystem::path Source = Dir / "src" / Name / std::to_string(Index++);
    std::filesystem::create_directories(Source.parent_path());
    std::ofstream(Source, std::ios::binary) << Bytes;
    Zipper->AddFile(Source.string(), Path);
  }
  const FString Pak = (Dir / Name).string();
  EXPECT_TRUE(Zipper->Zip(Pak, "", EZipCompressLevel::Level6, EZipCreationFlag::Overwrite)) << Zipper->GetLastError();
  Zipper->MarkAsGarbage();
  return Pak;
}

// A registry file listing the assets (object path -> class text).
inline FString MakeTestRegistry(const std::vector<std::pair<FString, FString>>& Assets) {
  FAssetRegistryState State;
  for (const auto& [Path, Class] : Assets) {
    FAssetData Data;
    Data.ObjectPath = FSoftObjectPath(Path);
    Data.AssetClass = FName(Class);
    State.Assets.push_back(std::move(Data));
  }
  return State.Serialize();
}

// A fixed key and its text form, as a publisher would hand them out.
inline FPakAesKey TestPakKey(uint8 Seed = 7) {
  FPakAesKey Key{};
  for (std::size_t I = 0; I < Key.size(); ++I) Key[I] = static_cast<uint8>(Seed * 31 + I * 13);
  return Key;
}
inline FString Base64Of(const FPakAesKey& Key) {
  static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  FString Text;
  for (std::size_t I = 0; I < Key.size(); I += 3) {
    const uint32 B0 = Key[I], B1 = I + 1 < Key.size() ? Key[I + 1] : 0, B2 = I + 2 < Key.size() ? Key[I + 2] : 0;
    const uint32 Bits = B0 << 16 | B1 << 8 | B2;
    Text += Alphabet[Bits >> 18 & 63];
    Text += Alphabet[Bits >> 12 & 63];
    Text += I + 1 < Key.size() ? Alphabet[Bits >> 6 & 63] : '=';
    Text += I + 2 < Key.size() ? Alphabet[Bits & 63] : '=';
  }
  return Text;
}

// Seals <Plain> into <Plain>.enc.pak with the key; returns the sealed pack.
inline FString EncryptTestPak(const FString& Plain, const FGuid& Guid, const FPakAesKey& Key) {
  const FString Sealed = Plain + ".enc.pak";
  const kelvo::TExpected<void> Done = kelvo::pak::EncryptPack(Plain, Sealed, Guid, Key);
  EXPECT_TRUE(Done) << (Done ? "" : Done.Error().Message);
  return Sealed;
}

}  // namespace kelvo::test
