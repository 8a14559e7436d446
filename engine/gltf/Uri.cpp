/*
 * Turns URI text into either bytes or a file path. Data URIs go through DecodeDataUri, which
 * checks the header and hands the payload to DecodeBase64. Relative URIs go through
 * ResolveConfinedPath, which percent-decodes first and then applies its checks to the decoded
 * text. Bad input comes back as a reason, and no function here opens a file.
 */
#include "engine/gltf/Uri.h"

#include <filesystem>

namespace kelvo::gltf {

using str::Printf;

namespace {

int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int Base64Value(char c) noexcept {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

bool IsDataUri(std::string_view uri) noexcept { return str::StartsWithIgnoreCase(uri, "data:"); }

TGltfResult<std::vector<uint8>> DecodeBase64(std::string_view text) {
  // Base64 without its padding is refused here too. Empty text passes and gives an empty vector.
  if (text.size() % 4 != 0) {
    return Fail("Invalid buffer.uri value: malformed base64");
  }
  std::vector<uint8> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + std::size_t(k)];
      // Padding only in the last group, and only at its end.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++padding;
        continue;
      }
      // Once padding has begun, any further character is an error, so "AB=C" fails. So does
      // "A===", whose first '=' comes too early to count as padding.
      v[k] = padding ? -1 : Base64Value(c);
      if (v[k] < 0) {
        return Fail("Invalid buffer.uri value: malformed base64");
      }
    }
    // Four 6-bit values make 24 bits. "TWE=" gives 19, 22, 4 and 0, so bits is 0x4D6100, and the
    // single padding character drops the last byte, leaving 0x4D and 0x61.
    const uint32 bits = uint32(v[0]) << 18 | uint32(v[1]) << 12 | uint32(v[2]) << 6 | uint32(v[3]);
    out.push_back(uint8(bits >> 16));
    if (padding < 2) out.push_back(uint8(bits >> 8));
    if (padding < 1) out.push_back(uint8(bits));
  }
  return out;
}

TGltfResult<std::vector<uint8>> DecodeDataUri(std::string_view uri) {
  if (!IsDataUri(uri)) {
    return Fail("Invalid buffer.uri value: not a data URI");
  }
  const std::size_t comma = uri.find(',');
  if (comma == std::string_view::npos || comma + 1 == uri.size()) {
    return Fail("Invalid buffer.uri value: data URI without data");
  }
  const std::string_view header = uri.substr(0, comma);
  if (!str::EndsWithIgnoreCase(header, ";base64")) {
    return Fail("Invalid buffer.uri value: only base64 data URIs are read");
  }
  return DecodeBase64(uri.substr(comma + 1));
}

TGltfResult<FString> PercentDecode(std::string_view text) {
  FString out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // A valid hi also proves that i + 2 is in range, which the read for lo relies on. A trailing
    // "%4" gives -1 here.
    const int hi = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    const int lo = hi >= 0 ? HexValue(text[i + 2]) : -1;
    if (lo < 0) {
      return Fail("Invalid uri: malformed percent escape");
    }
    out.push_back(char(hi << 4 | lo));
    i += 2;
  }
  return out;
}

TGltfResult<FString> ResolveConfinedPath(const FString& rootFolder, std::string_view uri) {
  // Decoding comes first so that "%2E%2E/" is seen as "../" by the checks below. It runs once, so
  // "%252E" becomes the plain text "%2E".
  TGltfResult<FString> decoded = PercentDecode(uri);
  if (!decoded) {
    return decoded;
  }
  const FString& path = decoded.Value();
  if (path.empty()) {
    return Fail("Invalid uri: empty path");
  }
  if (path.find('\0') != FString::npos) {
    return Fail("Invalid uri: NUL in path");
  }
  // The ':' test covers both schemes and drive letters, at the price of refusing file names that
  // contain a colon.
  if (path.front() == '/' || path.front() == '\\' || path.find(':') != FString::npos) {
    return Fail(Printf("Invalid uri: \"%s\" is not a relative path", path.c_str()));
  }
  std::vector<FString> kept;
  FString segment;
  // Closes one segment. "a/../b.bin" keeps a, drops it again and keeps b.bin, while ".." with
  // nothing kept would climb above rootFolder and returns false.
  auto flush = [&]() -> bool {
    if (segment == "..") {
      if (kept.empty()) {
        return false;
      }
      kept.pop_back();
    } else if (!segment.empty() && segment != ".") {
      kept.push_back(segment);
    }
    segment.clear();
    return true;
  };
  for (const char c : path) {
    if (c == '/' || c == '\\') {
      if (!flush()) {
        return Fail("Invalid uri: path leaves the model's folder");
      }
    } else {
      segment.push_back(c);
    }
  }
  // The last segment has no separator after it, so without this call the file name would be lost.
  if (!flush()) {
    return Fail("Invalid uri: path leaves the model's folder");
  }
  if (kept.empty()) {
    return Fail("Invalid uri: names no file");
  }
  std::filesystem::path result(rootFolder.empty() ? FString(".") : rootFolder);
  for (const FString& part : kept) {
    result /= part;
  }
  return result.string();
}

}  // namespace kelvo::gltf
