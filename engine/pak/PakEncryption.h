#pragma once
// Encrypted content packs. An encrypted pack is a whole plain pack sealed
// with AES-256-GCM; its header names the key by GUID, so a pack whose key was
// never registered is refused by name and a wrong key or a changed byte fails
// the authentication tag instead of reading as garbage:
//   "KPAKENC1" | key GUID (4 x uint32, little-endian) | 12-byte nonce |
//   ciphertext of the plain pack | 16-byte tag
// The header is authenticated along with the ciphertext.

#include <array>
#include <map>
#include <mutex>
#include <optional>

#include "engine/core/Expected.h"
#include "engine/core/Guid.h"
#include "engine/core/String.h"
#include "engine/core/Types.h"

using FPakAesKey = std::array<uint8, 32>;

// The keys the process was given, by GUID. Keys come only from callers; they
// are never logged or written anywhere.
class FPakEncryptionKeys {
 public:
  static FPakEncryptionKeys& Get();

  FPakEncryptionKeys(const FPakEncryptionKeys&) = delete;
  FPakEncryptionKeys& operator=(const FPakEncryptionKeys&) = delete;

  void Register(const FGuid& Guid, const FPakAesKey& Key);
  std::optional<FPakAesKey> Find(const FGuid& Guid) const;
  // Forgets every key; for tests.
  void Reset();

 private:
  FPakEncryptionKeys() = default;
  mutable std::mutex Mutex;
  std::map<FGuid, FPakAesKey> Keys;
};

namespace kelvo::pak {

inline constexpr std::size_t EncryptedHeaderSize = 8 + 16 + 12;
inline constexpr std::size_t EncryptedTagSize = 16;

// Whether the file begins as an encrypted pack does; the key GUID when so.
std::optional<FGuid> ReadEncryptedPackKeyGuid(const FString& Filename);
// Seals the plain pack `PlainPak` into `OutPak` with the key.
TExpected<void> EncryptPack(const FString& PlainPak, const FString& OutPak, const FGuid& KeyGuid,
                            const FPakAesKey& Key);
// Opens `EncryptedPak` with its registered key into `OutPlainPak` (made with
// owner-only access); nothing is left there when it fails.
TExpected<void> DecryptPack(const FString& EncryptedPak, const FString& OutPlainPak);

}  // namespace kelvo::pak
