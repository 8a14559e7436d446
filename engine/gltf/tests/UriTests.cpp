/*
 * Table-driven checks cover the reader's URI helpers: base64 decoding, resolving a relative URI
 * within a model folder, and data URIs. Each helper is called directly with short strings, so no
 * files are needed. Rejected input has to come back as a failed result.
 */
#include <gtest/gtest.h>

#include "engine/gltf/Uri.h"

namespace kelvo::gltf {
namespace {

TEST(GltfUriTest, Base64DecodesPaddingAndRefusesMalformedText) {
  struct FCase {
    const char* Text;
    bool bOk;
    std::vector<uint8> Bytes;
  };
  // The refused rows each break one rule: a length that is no multiple of four, a single character
  // with only 6 bits, data after padding within a group, a group after the padded one, and a
  // character outside the alphabet.
  const FCase cases[] = {
      {"", true, {}},
      {"TWFu", true, {'M', 'a', 'n'}},
      {"TWE=", true, {'M', 'a'}},
      {"TQ==", true, {'M'}},
      {"TQ=", false, {}},
      {"T===", false, {}},
      {"TW=u", false, {}},
      {"TQ==TWFu", false, {}},
      {"TW?u", false, {}},
  };
  for (const FCase& c : cases) {
    TGltfResult<std::vector<uint8>> decoded = DecodeBase64(c.Text);
    EXPECT_EQ(decoded.IsOk(), c.bOk) << c.Text;
    // The bytes are compared only if decoding succeeded and was meant to, so a mismatch is
    // reported once and Value() is not called on an error.
    if (decoded && c.bOk) {
      EXPECT_EQ(decoded.Value(), c.Bytes) << c.Text;
    }
  }
}

TEST(GltfUriTest, PathsStayInsideTheModelFolder) {
  struct FCase {
    const char* Uri;
    const char* Expected;  // nullptr: refused
  };
  // Percent escapes count as the characters they stand for, so "%2e%2e/x.bin" is refused like
  // "../x.bin". Backslashes act as separators. A ".." is fine while the path stays inside, as in
  // "sub/../c.bin", but "sub/.." names the folder itself and no file.
  const FCase cases[] = {
      {"a.bin", "/m/a.bin"},
      {"sub/./b.bin", "/m/sub/b.bin"},
      {"sub/../c.bin", "/m/c.bin"},
      {"my%20file.bin", "/m/my file.bin"},
      {"sub\\d.bin", "/m/sub/d.bin"},
      {"../x.bin", nullptr},
      {"sub/../../x.bin", nullptr},
      {"%2e%2e/x.bin", nullptr},
      {"..%2Fx.bin", nullptr},
      {"/etc/passwd", nullptr},
      {"%2Fetc/passwd", nullptr},
      {"\\\\server\\share", nullptr},
      {"C:/x.bin", nullptr},
      {"file:///etc/passwd", nullptr},
      {"bad%2", nullptr},
      {"a%00.bin", nullptr},
      {"", nullptr},
      {"sub/..", nullptr},
  };
  for (const FCase& c : cases) {
    TGltfResult<FString> path = ResolveConfinedPath("/m", c.Uri);
    if (c.Expected) {
      // Asserts because the next line reads the value.
      ASSERT_TRUE(path) << c.Uri << ": " << path.Error();
      EXPECT_EQ(path.Value(), c.Expected) << c.Uri;
    } else {
      EXPECT_FALSE(path) << c.Uri << " resolved to " << (path ? path.Value() : "");
    }
  }
}

TEST(GltfUriTest, DataUriNeedsBase64Payload) {
  EXPECT_TRUE(DecodeDataUri("data:application/octet-stream;base64,TWFu"));
  // An empty payload is refused here although DecodeBase64 accepts empty text, so the data URI
  // helper adds this rule itself.
  EXPECT_FALSE(DecodeDataUri("data:application/octet-stream;base64,"));
  // Without the comma there is no payload part at all.
  EXPECT_FALSE(DecodeDataUri("data:application/octet-stream;base64"));
  EXPECT_FALSE(DecodeDataUri("data:text/plain,Man"));
}

}  // namespace
}  // namespace kelvo::gltf
