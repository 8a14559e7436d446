#include <gtest/gtest.h>

#include <vector>

#include "session/KelvoSubsystem.h"
#include "session/PasswordProtection.h"

namespace {

using kelvo::password::Decrypt;
using kelvo::password::Encrypt;
using kelvo::password::MD5HexString;

constexpr const char* PassPhrase = "correct horse battery staple 42";
constexpr const char* KnownPassword = "Secret-Pa55";
// AES-256-ECB of the marked, shifted password under the ASCII of MD5(PassPhrase),
// worked out apart from this code.
constexpr const char* KnownCipherText = "C754C959A9CD5B886E5A135B6355098C057AE26662B8287239C1582B6024EDE6";

// A heap copy of exactly the text's size, so that AddressSanitizer sees any
// read past its end.
struct FExactText {
  explicit FExactText(std::string_view Text) : Bytes(Text.begin(), Text.end()) {}
  std::string_view View() const { return {Bytes.data(), Bytes.size()}; }
  std::vector<char> Bytes;
};

TEST(PasswordTest, MD5HexStringGivesLowerCaseDigitsOfTheEightBitText) {
  struct FCase {
    const char* Text;
    const char* Digest;
  };
  const FCase Cases[] = {
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      // Characters above 127 narrow to "?".
      {"\xC3\xA9", "d1457b72c3fb323a2671125aef3eab5d"},
  };
  for (const FCase& Case : Cases) EXPECT_EQ(MD5HexString(Case.Text), Case.Digest) << Case.Text;
}

TEST(PasswordTest, KnownAnswerInBothDirections) {
  EXPECT_EQ(Encrypt(KnownPassword, PassPhrase), KnownCipherText);
  EXPECT_EQ(Decrypt(KnownCipherText, PassPhrase), KnownPassword);
  // The digits may come in either case.
  EXPECT_EQ(Decrypt(kelvo::str::ToLower(KnownCipherText), PassPhrase), KnownPassword);
  // The hub's reflected statics are the same operations.
  EXPECT_EQ(UKelvoSubsystem::Encrypt(KnownPassword, PassPhrase), KnownCipherText);
  EXPECT_EQ(UKelvoSubsystem::Decrypt(KnownCipherText, PassPhrase), KnownPassword);
}

TEST(PasswordTest, CipherTextHasOneBlockMoreThanTheMarkedTextFillsWholly) {
  struct FCase {
    std::size_t Characters;
    std::size_t Digits;
  };
  // Marked text: characters + 6; always at least one filler byte after it.
  const FCase Cases[] = {{1, 32}, {9, 32}, {10, 64}, {25, 64}, {26, 96}};
  for (const FCase& Case : Cases) {
    const FString Password(Case.Characters, 'p');
    const FString Cipher = Encrypt(Password, PassPhrase);
    EXPECT_EQ(Cipher.size(), Case.Digits) << Case.Characters;
    EXPECT_EQ(Cipher.find_first_not_of("0123456789ABCDEF"), FString::npos) << Cipher;
  }
}

TEST(PasswordTest, DecryptUndoesEncrypt) {
  FString AllPrintable;
  for (char C = ' '; C <= '~'; ++C) AllPrintable += C;
  const FString Passwords[] = {"a", "p@ss word", "0123456789abcdef", AllPrintable,
                               "Gr\xC3\xBC\xC3\x9F"
                               "e"};  // Latin-1 letters survive too
  const FString Keys[] = {PassPhrase, "k", "\xE2\x82\xAC uro key"};
  for (const FString& Key : Keys)
    for (const FString& Password : Passwords)
      EXPECT_EQ(Decrypt(Encrypt(Password, Key), Key), Password) << Password << " / " << Key;
}

TEST(PasswordTest, EmptyInputsAndWrongKeysGiveEmptyText) {
  EXPECT_EQ(Encrypt("", PassPhrase), "");
  EXPECT_EQ(Encrypt(KnownPassword, ""), "");
  EXPECT_EQ(Decrypt("", PassPhrase), "");
  EXPECT_EQ(Decrypt(KnownCipherText, ""), "");
  EXPECT_EQ(Decrypt(KnownCipherText, "correct horse battery staple 43"), "");
  EXPECT_EQ(Decrypt(Encrypt(KnownPassword, "one key"), "another key"), "");
}

TEST(PasswordTest, MalformedCipherTextGivesEmptyTextWithoutReadingPastIt) {
  const FString Known = KnownCipherText;
  const FString Cases[] = {
      Known.substr(0, Known.size() - 1),       // odd number of digits
      Known.substr(0, Known.size() - 2),       // 31 bytes: a partial block
      Known.substr(0, 30),                     // less than one block
      "A",                                     // a single digit
      FString(64, 'Z'),                        // no hexadecimal digit at all
      Known.substr(0, 32) + FString(32, 'g'),  // a damaged second block
  };
  for (const FString& Case : Cases) {
    const FExactText Exact(Case);
    EXPECT_EQ(Decrypt(Exact.View(), PassPhrase), "") << Case;
  }
}

}  // namespace
