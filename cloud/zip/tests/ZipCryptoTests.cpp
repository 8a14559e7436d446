/*
 * Checks the zip password cipher from both sides: text that goes out and back with one password,
 * and the 12-byte header whose check byte exposes a wrong one. Each direction gets its own
 * FZipCryptoKeys, because the cipher's keys move on with every byte handled.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cloud/zip/ZipCrypto.h"

namespace {

using kelvo::zip::CheckEncryptedHeader;
using kelvo::zip::FZipCryptoKeys;
using kelvo::zip::MakeEncryptedHeader;

TEST(ZipCrypto, EncryptedBytesDecryptWithTheSamePasswordOnly) {
  const std::string Plain = "the quick brown fox jumps over the lazy dog";
  std::vector<uint8_t> Bytes(Plain.begin(), Plain.end());
  FZipCryptoKeys Writer("s3cret");
  Writer.Encrypt(Bytes);
  EXPECT_NE(std::string(Bytes.begin(), Bytes.end()), Plain);

  // Decrypt works in place, so the wrong password needs its own copy of the ciphertext, taken
  // before the right one restores the text.
  std::vector<uint8_t> Copy = Bytes;
  FZipCryptoKeys Reader("s3cret");
  Reader.Decrypt(Bytes);
  EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()), Plain);

  FZipCryptoKeys Wrong("S3cret");
  Wrong.Decrypt(Copy);
  EXPECT_NE(std::string(Copy.begin(), Copy.end()), Plain);
}

TEST(ZipCrypto, HeaderCheckByteTellsAWrongPassword) {
  FZipCryptoKeys Writer("pass");
  std::array<uint8_t, 12> Header = MakeEncryptedHeader(Writer, 0xA7);
  std::array<uint8_t, 12> Copy = Header;

  FZipCryptoKeys Right("pass");
  EXPECT_TRUE(CheckEncryptedHeader(Right, Header, 0xA7));
  FZipCryptoKeys Wrong("pasS");
  // A wrong password passes the one-byte check 1 time in 256; this one does not.
  EXPECT_FALSE(CheckEncryptedHeader(Wrong, Copy, 0xA7));
}

TEST(ZipCrypto, HeadersDifferBetweenEntries) {
  FZipCryptoKeys A("pass");
  FZipCryptoKeys B("pass");
  // Password and check byte are the same, so only bytes chosen anew for each header can make the
  // two differ.
  EXPECT_NE(MakeEncryptedHeader(A, 1), MakeEncryptedHeader(B, 1));
}

}  // namespace
