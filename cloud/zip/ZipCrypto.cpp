/*
 * Implements the traditional zip stream cipher and its encryption header. The password primes
 * three keys, which then advance with each plain byte, so header and data must pass through one
 * object in order, and each entry starts with a fresh one.
 */
#include "cloud/zip/ZipCrypto.h"

#include <sys/random.h>
#include <zlib.h>

#include <random>

namespace kelvo::zip {
namespace {

std::uint32_t Crc32Byte(std::uint32_t Crc, std::uint8_t Byte) {
  // zlib's table, always 32-bit entries.
  static const z_crc_t* const Table = get_crc_table();
  return static_cast<std::uint32_t>(Table[(Crc ^ Byte) & 0xFFu]) ^ (Crc >> 8);
}

}  // namespace

FZipCryptoKeys::FZipCryptoKeys(std::string_view Password) {
  for (char c : Password) Update(static_cast<std::uint8_t>(c));
}

std::uint8_t FZipCryptoKeys::StreamByte() const {
  const std::uint32_t Temp = (Key2 | 2u) & 0xFFFFu;
  return static_cast<std::uint8_t>(((Temp * (Temp ^ 1u)) >> 8) & 0xFFu);
}

void FZipCryptoKeys::Update(std::uint8_t Plain) {
  Key0 = Crc32Byte(Key0, Plain);
  Key1 = (Key1 + (Key0 & 0xFFu)) * 134775813u + 1u;
  Key2 = Crc32Byte(Key2, static_cast<std::uint8_t>(Key1 >> 24));
}

void FZipCryptoKeys::Encrypt(std::span<std::uint8_t> Bytes) {
  for (std::uint8_t& b : Bytes) {
    // Saved before it is overwritten: the keys advance on the plain byte in both directions, or
    // deciphering would fall out of step.
    const std::uint8_t Plain = b;
    b = static_cast<std::uint8_t>(Plain ^ StreamByte());
    Update(Plain);
  }
}

void FZipCryptoKeys::Decrypt(std::span<std::uint8_t> Bytes) {
  for (std::uint8_t& b : Bytes) {
    const std::uint8_t Plain = static_cast<std::uint8_t>(b ^ StreamByte());
    Update(Plain);
    b = Plain;
  }
}

std::array<std::uint8_t, ZipCryptoHeaderSize> MakeEncryptedHeader(FZipCryptoKeys& Keys, std::uint8_t CheckByte) {
  std::array<std::uint8_t, ZipCryptoHeaderSize> Header{};
  // The last byte is left out because it carries the check byte.
  if (::getrandom(Header.data(), Header.size() - 1, 0) != static_cast<ssize_t>(Header.size() - 1)) {
    // The header only has to be unpredictable enough not to repeat.
    std::random_device Device;
    for (std::size_t i = 0; i + 1 < Header.size(); ++i) Header[i] = static_cast<std::uint8_t>(Device());
  }
  Header.back() = CheckByte;
  Keys.Encrypt(Header);
  return Header;
}

bool CheckEncryptedHeader(FZipCryptoKeys& Keys, std::span<std::uint8_t, ZipCryptoHeaderSize> Header,
                          std::uint8_t CheckByte) {
  // Deciphers in place and advances the keys past the header, so call it once, before any data.
  Keys.Decrypt(Header);
  return Header.back() == CheckByte;
}

}  // namespace kelvo::zip
