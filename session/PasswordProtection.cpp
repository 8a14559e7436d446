/*
 * Turns a password into hexadecimal text under a pass phrase and back again. Encrypt appends an
 * end marker to the text, shifts each character into one byte, fills up to whole blocks, enciphers
 * them with AES-256 and writes the result as hex digits; Decrypt takes the same steps in reverse
 * and cuts the text at the marker. Both go through one cipher routine, whose key comes from the
 * MD5 digest of the pass phrase. Failure is reported as an empty string. The two directions must
 * change together, or text stored earlier can no longer be read.
 */
#include "session/PasswordProtection.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "engine/core/Unicode.h"

namespace kelvo::password {
namespace {

constexpr std::size_t BlockSize = 16;
// AES-256 takes 32 key bytes, which is also the length of an MD5 digest in hex: 16 bytes at two
// digits each.
constexpr std::size_t KeySize = 32;

// Plain text and key material are wiped before their memory is given back.
class FSecretBytes {
 public:
  // The zero fill is relied on: Encrypt writes only the bytes its text needs, and the rest serve
  // as filler. The size never changes afterwards, so the buffer never moves and leaves no earlier
  // copy behind.
  explicit FSecretBytes(std::size_t Size) : Bytes(Size, 0) {}
  ~FSecretBytes() { OPENSSL_cleanse(Bytes.data(), Bytes.size()); }
  // Not copyable, so the bytes exist once per object and the destructor wipes that one place.
  FSecretBytes(const FSecretBytes&) = delete;
  FSecretBytes& operator=(const FSecretBytes&) = delete;

  uint8* Data() { return Bytes.data(); }
  const uint8* Data() const { return Bytes.data(); }
  std::size_t Size() const { return Bytes.size(); }
  uint8& operator[](std::size_t Index) { return Bytes[Index]; }

 private:
  std::vector<uint8> Bytes;
};

struct FCipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* Context) const { EVP_CIPHER_CTX_free(Context); }
};
using FCipherContext = std::unique_ptr<EVP_CIPHER_CTX, FCipherContextDeleter>;

// The 32 ASCII codes of the pass phrase's MD5 hex digits.
bool DeriveKey(std::string_view Key, std::array<uint8, KeySize>& OutKey) {
  FString Hex = MD5HexString(Key);
  // Also catches a failed digest, which arrives as an empty string.
  if (Hex.size() != KeySize) return false;
  for (std::size_t Index = 0; Index < KeySize; ++Index) OutKey[Index] = static_cast<uint8>(Hex[Index]);
  OPENSSL_cleanse(Hex.data(), Hex.size());
  return true;
}

// Enciphers or deciphers whole blocks, each on its own, in place of Out.
bool RunCipher(bool bEncrypt, std::string_view Key, const FSecretBytes& In, FSecretBytes& Out) {
  // Padding is turned off below, so the input has to be whole blocks already, and Out must be just
  // as large.
  if (In.Size() == 0 || In.Size() % BlockSize != 0 || Out.Size() != In.Size()) return false;
  std::array<uint8, KeySize> KeyBytes{};
  if (!DeriveKey(Key, KeyBytes)) return false;
  FCipherContext Context(EVP_CIPHER_CTX_new());
  bool bOk = Context && EVP_CipherInit_ex(Context.get(), EVP_aes_256_ecb(), nullptr, KeyBytes.data(), nullptr,
                                          bEncrypt ? 1 : 0) == 1;
  // The context has its own expanded key once it is initialised. The wipe comes before any result
  // is acted on, so it also runs when initialisation failed.
  OPENSSL_cleanse(KeyBytes.data(), KeyBytes.size());
  // With OpenSSL's default padding, enciphering 16 bytes would produce 32, more than Out holds.
  bOk = bOk && EVP_CIPHER_CTX_set_padding(Context.get(), 0) == 1;
  int Written = 0;
  int Final = 0;
  bOk = bOk && EVP_CipherUpdate(Context.get(), Out.Data(), &Written, In.Data(), static_cast<int>(In.Size())) == 1;
  bOk = bOk && EVP_CipherFinal_ex(Context.get(), Out.Data() + Written, &Final) == 1;
  return bOk && static_cast<std::size_t>(Written + Final) == In.Size();
}

int HexDigitValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// A pair that is not fully hexadecimal reads as far as its leading digits go.
uint8 ReadHexPair(char High, char Low) {
  const int First = HexDigitValue(High);
  if (First < 0) return 0;
  const int Second = HexDigitValue(Low);
  // "4a" gives 4 * 16 + 10 = 74, "4G" gives 4, and "G4" has already returned 0.
  return static_cast<uint8>(Second < 0 ? First : First * 16 + Second);
}

}  // namespace

FString MD5HexString(std::string_view Text) {
  // The digest is taken over the ANSI form, not the UTF-8 bytes, so for characters outside ASCII
  // the key depends on this conversion.
  std::string Narrow = kelvo::unicode::Utf8ToAnsi(Text);
  std::array<unsigned char, EVP_MAX_MD_SIZE> Digest{};
  unsigned int DigestSize = 0;
  const bool bOk = EVP_Digest(Narrow.data(), Narrow.size(), Digest.data(), &DigestSize, EVP_md5(), nullptr) == 1;
  OPENSSL_cleanse(Narrow.data(), Narrow.size());
  if (!bOk) return {};
  // Lower case is part of the key, since DeriveKey uses the codes of these digits: upper case
  // would give other keys for the same pass phrases.
  static constexpr char Digits[] = "0123456789abcdef";
  FString Hex;
  Hex.reserve(DigestSize * 2);
  for (unsigned int Index = 0; Index < DigestSize; ++Index) {
    Hex += Digits[Digest[Index] >> 4];
    Hex += Digits[Digest[Index] & 0x0F];
  }
  return Hex;
}

FString Encrypt(std::string_view InputString, std::string_view Key) {
  if (InputString.empty() || Key.empty()) return {};
  std::vector<char32_t> Characters;
  for (std::size_t Pos = 0; Pos < InputString.size();)
    Characters.push_back(kelvo::unicode::DecodeUtf8(InputString, Pos));
  // No length is stored, so the marker is the only sign of where the text ends.
  for (const char C : EndMarker) Characters.push_back(static_cast<unsigned char>(C));

  // At least one filler byte always follows the marked text.
  FSecretBytes Plain(Characters.size() / BlockSize * BlockSize + BlockSize);
  // Each character is stored as its code less one, so "A", 65, becomes 64. Decrypt adds the one
  // back.
  for (std::size_t Index = 0; Index < Characters.size(); ++Index)
    Plain[Index] = static_cast<uint8>((Characters[Index] & 0xFF) - 1);
  std::fill(Characters.begin(), Characters.end(), U'\0');

  FSecretBytes Cipher(Plain.Size());
  if (!RunCipher(true, Key, Plain, Cipher)) return {};
  static constexpr char Digits[] = "0123456789ABCDEF";
  FString Hex;
  Hex.reserve(Cipher.Size() * 2);
  for (std::size_t Index = 0; Index < Cipher.Size(); ++Index) {
    Hex += Digits[Cipher[Index] >> 4];
    Hex += Digits[Cipher[Index] & 0x0F];
  }
  return Hex;
}

FString Decrypt(std::string_view InputString, std::string_view Key) {
  if (InputString.empty() || Key.empty() || InputString.size() % 2 != 0) return {};
  const std::size_t ByteCount = InputString.size() / 2;
  // Checked before any buffer is made: 32 digits are one block, while 34 digits make 17 bytes and
  // are refused.
  if (ByteCount % BlockSize != 0) return {};
  FSecretBytes Cipher(ByteCount);
  for (std::size_t Index = 0; Index < ByteCount; ++Index)
    Cipher[Index] = ReadHexPair(InputString[2 * Index], InputString[2 * Index + 1]);

  FSecretBytes Plain(ByteCount);
  if (!RunCipher(false, Key, Cipher, Plain)) return {};
  FString Text;
  // Filler bytes of 0 come out as U+0001 after the marker and are cut off with it.
  for (std::size_t Index = 0; Index < Plain.Size(); ++Index)
    kelvo::unicode::AppendUtf8(Text, char32_t(Plain[Index]) + 1);
  const std::size_t MarkerAt = kelvo::str::FindIgnoreCase(Text, EndMarker);
  // Text without the marker, as a wrong pass phrase will normally produce, gives an empty result
  // instead of garbage.
  FString Result = MarkerAt == FString::npos ? FString() : Text.substr(0, MarkerAt);
  OPENSSL_cleanse(Text.data(), Text.size());
  return Result;
}

}  // namespace kelvo::password
