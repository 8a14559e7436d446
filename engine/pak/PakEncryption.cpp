/*
 * Seals a plain pack into an encrypted one and opens it again, streaming both ways in 64 KiB
 * chunks so that a large pack is not held in memory whole. EncryptPack and DecryptPack share one
 * header layout, which MakeHeader writes and the GetWord calls read back at the same offsets.
 * DecryptPack takes the GUID from that header and looks the key up in FPakEncryptionKeys, a
 * process-wide map guarded by its mutex, so the key has to be registered before the pack is
 * opened. EncryptPack is handed its key directly and does not touch the map.
 */
#include "engine/pak/PakEncryption.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/ScopedFd.h"

namespace {

using kelvo::EErrorCode;
using kelvo::Unexpected;

constexpr char kMagic[8] = {'K', 'P', 'A', 'K', 'E', 'N', 'C', '1'};
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kChunk = std::size_t(1) << 16;

struct FCipherFree {
  // unique_ptr calls a deleter only for a non-null pointer, so a failed allocation or open does
  // not reach these two.
  void operator()(EVP_CIPHER_CTX* Context) const noexcept { EVP_CIPHER_CTX_free(Context); }
};
using FCipher = std::unique_ptr<EVP_CIPHER_CTX, FCipherFree>;

struct FFileClose {
  void operator()(std::FILE* File) const noexcept { std::fclose(File); }
};
using FFile = std::unique_ptr<std::FILE, FFileClose>;

// Lowest byte first whatever the machine's own order: 0x11223344 is stored as 44 33 22 11. GetWord
// must stay its exact inverse, or the GUID read from a header would match no registered key.
void PutWord(uint8* Out, uint32 Word) {
  for (int I = 0; I < 4; ++I) Out[I] = static_cast<uint8>(Word >> (8 * I));
}
uint32 GetWord(const uint8* In) {
  return uint32(In[0]) | uint32(In[1]) << 8 | uint32(In[2]) << 16 | uint32(In[3]) << 24;
}

// Lays out 36 bytes: magic at 0 to 7, GUID words at 8, 12, 16 and 20, nonce at 24 to 35. Both
// readers use these offsets as plain numbers, so a change here has to be made there too.
std::array<uint8, kelvo::pak::EncryptedHeaderSize> MakeHeader(const FGuid& Guid, const uint8* Nonce) {
  std::array<uint8, kelvo::pak::EncryptedHeaderSize> Header{};
  std::memcpy(Header.data(), kMagic, sizeof(kMagic));
  PutWord(&Header[8], Guid.A);
  PutWord(&Header[12], Guid.B);
  PutWord(&Header[16], Guid.C);
  PutWord(&Header[20], Guid.D);
  std::memcpy(&Header[24], Nonce, kNonceSize);
  return Header;
}

bool WriteAll(int Fd, const uint8* Bytes, std::size_t Size) {
  while (Size > 0) {
    // write may take fewer bytes than asked, so the loop moves on by what was really written until
    // nothing is left.
    const ssize_t Wrote = ::write(Fd, Bytes, Size);
    if (Wrote <= 0) return false;
    Bytes += Wrote;
    Size -= static_cast<std::size_t>(Wrote);
  }
  return true;
}

// Wipes key copies that leave scope.
struct FScopedKey {
  FPakAesKey Key;
  // OPENSSL_cleanse rather than memset, because a compiler may drop a plain store into an object
  // that is about to die.
  ~FScopedKey() { OPENSSL_cleanse(Key.data(), Key.size()); }
};

}  // namespace

FPakEncryptionKeys& FPakEncryptionKeys::Get() {
  static FPakEncryptionKeys Keys;
  return Keys;
}

void FPakEncryptionKeys::Register(const FGuid& Guid, const FPakAesKey& Key) {
  std::lock_guard Lock(Mutex);
  // A second registration under the same GUID replaces the earlier key.
  Keys[Guid] = Key;
}

// Hands out a copy, so the caller can go on using the key after the lock is released, even if
// Reset or Register runs meanwhile.
std::optional<FPakAesKey> FPakEncryptionKeys::Find(const FGuid& Guid) const {
  std::lock_guard Lock(Mutex);
  const auto Found = Keys.find(Guid);
  if (Found == Keys.end()) return std::nullopt;
  return Found->second;
}

void FPakEncryptionKeys::Reset() {
  std::lock_guard Lock(Mutex);
  // The wipe comes before clear, which frees the map's nodes without overwriting them.
  for (auto& [Guid, Key] : Keys) OPENSSL_cleanse(Key.data(), Key.size());
  Keys.clear();
}

namespace kelvo::pak {

// A missing file, one shorter than 36 bytes and one with another magic all give nullopt. A GUID
// only says what the header claims, since nothing is authenticated here.
std::optional<FGuid> ReadEncryptedPackKeyGuid(const FString& Filename) {
  FFile In(std::fopen(Filename.c_str(), "rb"));
  std::array<uint8, EncryptedHeaderSize> Header{};
  if (!In || std::fread(Header.data(), 1, Header.size(), In.get()) != Header.size() ||
      std::memcmp(Header.data(), kMagic, sizeof(kMagic)) != 0)
    return std::nullopt;
  return FGuid(GetWord(&Header[8]), GetWord(&Header[12]), GetWord(&Header[16]), GetWord(&Header[20]));
}

// The output is the input's length plus 52 bytes, as GCM adds no padding: a pack of 100000 bytes
// goes through as chunks of 65536 and 34464 and ends up as 100052.
TExpected<void> EncryptPack(const FString& PlainPak, const FString& OutPak, const FGuid& KeyGuid,
                            const FPakAesKey& Key) {
  FFile In(std::fopen(PlainPak.c_str(), "rb"));
  if (!In) return Unexpected(EErrorCode::NotFound, "cannot read " + PlainPak);
  FFile Out(std::fopen(OutPak.c_str(), "wb"));
  if (!Out) return Unexpected(EErrorCode::Io, "cannot write " + OutPak);
  uint8 Nonce[kNonceSize];
  // A fresh nonce for each call, because GCM loses its protection when one key is used twice with
  // the same nonce.
  if (RAND_bytes(Nonce, sizeof(Nonce)) != 1) return Unexpected(EErrorCode::Unknown, "no random bytes for a nonce");
  const auto Header = MakeHeader(KeyGuid, Nonce);
  FCipher Context(EVP_CIPHER_CTX_new());
  int Length = 0;
  // The order matters: cipher first, then the nonce length, and only then the key and nonce. The
  // update with a null output feeds the header in as authenticated data, so it is covered by the
  // tag but not encrypted.
  if (!Context || EVP_EncryptInit_ex(Context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(Context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
      EVP_EncryptInit_ex(Context.get(), nullptr, nullptr, Key.data(), Nonce) != 1 ||
      EVP_EncryptUpdate(Context.get(), nullptr, &Length, Header.data(), static_cast<int>(Header.size())) != 1)
    return Unexpected(EErrorCode::Unknown, "cannot start the cipher");
  if (std::fwrite(Header.data(), 1, Header.size(), Out.get()) != Header.size())
    return Unexpected(EErrorCode::Io, "cannot write " + OutPak);
  std::vector<uint8> Plain(kChunk), Sealed(kChunk + 16);
  for (;;) {
    const std::size_t Got = std::fread(Plain.data(), 1, Plain.size(), In.get());
    if (Got > 0) {
      if (EVP_EncryptUpdate(Context.get(), Sealed.data(), &Length, Plain.data(), static_cast<int>(Got)) != 1)
        return Unexpected(EErrorCode::Unknown, "cipher failed");
      if (std::fwrite(Sealed.data(), 1, static_cast<std::size_t>(Length), Out.get()) != std::size_t(Length))
        return Unexpected(EErrorCode::Io, "cannot write " + OutPak);
    }
    // A short read means the end or an error, and ferror tells them apart. An input that is an
    // exact multiple of the chunk size takes one more read, which gets 0 bytes and ends the loop.
    if (Got < Plain.size()) {
      if (std::ferror(In.get())) return Unexpected(EErrorCode::Io, "cannot read " + PlainPak);
      break;
    }
  }
  uint8 Tag[EncryptedTagSize];
  // The tag exists only after the final step, which itself yields no bytes in GCM, so Length is
  // not written out.
  if (EVP_EncryptFinal_ex(Context.get(), Sealed.data(), &Length) != 1 ||
      EVP_CIPHER_CTX_ctrl(Context.get(), EVP_CTRL_GCM_GET_TAG, sizeof(Tag), Tag) != 1)
    return Unexpected(EErrorCode::Unknown, "cipher failed");
  // The flush brings out a late write error here; the handle's deleter ignores what fclose
  // returns.
  if (std::fwrite(Tag, 1, sizeof(Tag), Out.get()) != sizeof(Tag) || std::fflush(Out.get()) != 0)
    return Unexpected(EErrorCode::Io, "cannot write " + OutPak);
  return {};
}

TExpected<void> DecryptPack(const FString& EncryptedPak, const FString& OutPlainPak) {
  FFile In(std::fopen(EncryptedPak.c_str(), "rb"));
  if (!In) return Unexpected(EErrorCode::NotFound, "cannot read " + EncryptedPak);
  std::error_code ec;
  const uintmax_t Size = std::filesystem::file_size(std::filesystem::path(EncryptedPak), ec);
  std::array<uint8, EncryptedHeaderSize> Header{};
  // At least 52 bytes are required, which keeps the subtraction that sets Left from wrapping
  // around. Exactly 52 is accepted and stands for an empty plain pack.
  if (ec || Size < EncryptedHeaderSize + EncryptedTagSize ||
      std::fread(Header.data(), 1, Header.size(), In.get()) != Header.size() ||
      std::memcmp(Header.data(), kMagic, sizeof(kMagic)) != 0)
    return Unexpected(EErrorCode::Malformed, "damaged encrypted pack: " + EncryptedPak);
  const FGuid Guid(GetWord(&Header[8]), GetWord(&Header[12]), GetWord(&Header[16]), GetWord(&Header[20]));
  // Looked up before the output is opened, so a missing key leaves an existing file at OutPlainPak
  // untouched.
  const std::optional<FPakAesKey> Found = FPakEncryptionKeys::Get().Find(Guid);
  if (!Found)
    return Unexpected(EErrorCode::NotFound, "the pack " + EncryptedPak + " is encrypted with the key " +
                                                Guid.ToString(EGuidFormats::DigitsWithHyphensInBraces) +
                                                ", which is not registered");
  const FScopedKey Key{*Found};

  FScopedFd OutFd(::open(OutPlainPak.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!OutFd.IsValid()) return Unexpected(EErrorCode::Io, "cannot write " + OutPlainPak);
  // Every failure after the output is opened must return through here. Plain bytes are written
  // before the tag is checked, so the output counts only once the function has succeeded.
  const auto Fail = [&](EErrorCode Code, const FString& Message) -> TExpected<void> {
    ::unlink(OutPlainPak.c_str());
    return Unexpected(Code, Message);
  };
  FCipher Context(EVP_CIPHER_CTX_new());
  int Length = 0;
  if (!Context || EVP_DecryptInit_ex(Context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(Context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
      EVP_DecryptInit_ex(Context.get(), nullptr, nullptr, Key.Key.data(), &Header[24]) != 1 ||
      EVP_DecryptUpdate(Context.get(), nullptr, &Length, Header.data(), static_cast<int>(Header.size())) != 1)
    return Fail(EErrorCode::Unknown, "cannot start the cipher");
  // Only the ciphertext is counted, so the loop stops right before the tag: 100052 bytes give
  // 100000.
  uintmax_t Left = Size - EncryptedHeaderSize - EncryptedTagSize;
  std::vector<uint8> Sealed(kChunk), Plain(kChunk + 16);
  while (Left > 0) {
    const std::size_t Want = static_cast<std::size_t>(std::min<uintmax_t>(Left, Sealed.size()));
    if (std::fread(Sealed.data(), 1, Want, In.get()) != Want)
      return Fail(EErrorCode::Io, "cannot read " + EncryptedPak);
    Left -= Want;
    if (EVP_DecryptUpdate(Context.get(), Plain.data(), &Length, Sealed.data(), static_cast<int>(Want)) != 1)
      return Fail(EErrorCode::Unknown, "cipher failed");
    if (!WriteAll(OutFd.Get(), Plain.data(), static_cast<std::size_t>(Length)))
      return Fail(EErrorCode::Io, "cannot write " + OutPlainPak);
  }
  uint8 Tag[EncryptedTagSize];
  if (std::fread(Tag, 1, sizeof(Tag), In.get()) != sizeof(Tag))
    return Fail(EErrorCode::Io, "cannot read " + EncryptedPak);
  // The expected tag has to be set before the final step, which compares it with the one computed
  // over header and ciphertext.
  if (EVP_CIPHER_CTX_ctrl(Context.get(), EVP_CTRL_GCM_SET_TAG, sizeof(Tag), Tag) != 1 ||
      EVP_DecryptFinal_ex(Context.get(), Plain.data(), &Length) != 1)
    return Fail(EErrorCode::Malformed,
                "the pack " + EncryptedPak +
                    " does not open with its registered key: the key is wrong or the pack was changed");
  if (!OutFd.Close()) return Fail(EErrorCode::Io, "cannot write " + OutPlainPak);
  return {};
}

}  // namespace kelvo::pak
