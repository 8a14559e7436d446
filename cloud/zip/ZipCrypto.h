#pragma once
// The traditional PKWARE stream cipher of zip entries ("ZipCrypto"): three
// keys driven by CRC-32, and the 12-byte header whose last byte lets a reader
// tell a wrong password. Weak by today's standards; kept because every zip
// tool reads it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kelvo::zip {

inline constexpr std::size_t ZipCryptoHeaderSize = 12;

class FZipCryptoKeys {
 public:
  explicit FZipCryptoKeys(std::string_view Password);

  void Encrypt(std::span<std::uint8_t> Bytes);
  void Decrypt(std::span<std::uint8_t> Bytes);

 private:
  std::uint8_t StreamByte() const;
  void Update(std::uint8_t Plain);

  std::uint32_t Key0 = 0x12345678u;
  std::uint32_t Key1 = 0x23456789u;
  std::uint32_t Key2 = 0x34567890u;
};

// The encrypted header that starts an entry's data: eleven random bytes and
// the check byte.
std::array<std::uint8_t, ZipCryptoHeaderSize> MakeEncryptedHeader(FZipCryptoKeys& Keys, std::uint8_t CheckByte);

// Decrypts the header in place; true when its check byte matches.
bool CheckEncryptedHeader(FZipCryptoKeys& Keys, std::span<std::uint8_t, ZipCryptoHeaderSize> Header,
                          std::uint8_t CheckByte);

}  // namespace kelvo::zip
