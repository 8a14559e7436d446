/*
 * Checks the strict multipart parser from both sides: one body in the accepted layout, whose
 * boundary, fields and file must come back unchanged, and a table of types and bodies that must
 * fail with a reason. The helpers build bodies by concatenation, each part bringing the CRLF and
 * delimiter in front of it, so a complete body is a run of parts followed by the end marker.
 */
#include <gtest/gtest.h>

#include "tools/render-service/Multipart.h"

namespace {

using kelvo::render_service::FMultipartForm;
using kelvo::render_service::ParseMultipartForm;

// The boundary B-1 is repeated by hand in the helpers and in kEnd, so all of them must change
// together.
constexpr const char* kType = "multipart/form-data; boundary=B-1";

std::string Field(const std::string& Name, const std::string& Value) {
  return "\r\n--B-1\r\nContent-Disposition: form-data; name=\"" + Name + "\"\r\n\r\n" + Value;
}
std::string File(const std::string& Name, const std::string& Bytes) {
  return "\r\n--B-1\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + Name +
         "\"\r\nContent-Type: application/zip\r\n\r\n" + Bytes;
}
constexpr const char* kEnd = "\r\n--B-1--\r\n";

TEST(MultipartTest, TheApplicationsLayoutIsRead) {
  FMultipartForm Form;
  std::string Why;
  // The explicit length keeps the bytes after the embedded NUL, and the CRLF followed by --B-0
  // differs from the delimiter only in its last character, so a parser that stopped at either
  // would cut the file short.
  const std::string Bytes("PK\x03\x04\0\r\n--B-0\r\n", 15);
  ASSERT_TRUE(
      ParseMultipartForm(kType, Field("taskID", "app-2") + Field("empty", "") + File("a.zip", Bytes) + kEnd, Form, Why))
      << Why;
  EXPECT_EQ(Form.Boundary, "B-1");
  ASSERT_EQ(Form.Fields.size(), 2u);
  EXPECT_EQ(Form.Fields[0], (std::pair<std::string, std::string>{"taskID", "app-2"}));
  EXPECT_EQ(Form.Fields[1], (std::pair<std::string, std::string>{"empty", ""}));
  ASSERT_TRUE(Form.File.has_value());
  EXPECT_EQ(Form.File->Name, "file");
  EXPECT_EQ(Form.File->FileName, "a.zip");
  EXPECT_EQ(Form.File->ContentType, "application/zip");
  EXPECT_EQ(Form.File->Bytes, Bytes);
}

TEST(MultipartTest, AnythingLooserIsRefused) {
  struct FCase {
    const char* What;
    std::string Type;
    std::string Body;
  };
  const std::string Good = Field("taskID", "x");
  // Good.substr(2) drops the leading CRLF, and replace(4, 3, ...) swaps the B-1 that follows the
  // four bytes of CRLF and two dashes, so the part says B-2 while the type still says B-1.
  const FCase Cases[] = {
      {"no boundary in the type", "multipart/form-data", Good + kEnd},
      {"another type", "application/x-www-form-urlencoded; boundary=B-1", Good + kEnd},
      {"a boundary with a space", "multipart/form-data; boundary=B 1", Good + kEnd},
      {"no leading CRLF", kType, Good.substr(2) + kEnd},
      {"no closing boundary", kType, Good},
      {"bytes after the closing boundary", kType, Good + kEnd + "x"},
      {"closing boundary without CRLF", kType, Good + "\r\n--B-1--"},
      {"another boundary", kType, Field("a", "b").replace(4, 3, "B-2") + kEnd},
      {"header in another case", kType,
       "\r\n--B-1\r\ncontent-disposition: form-data; name=\"a\"\r\n\r\nb" + std::string(kEnd)},
      {"unquoted name", kType, "\r\n--B-1\r\nContent-Disposition: form-data; name=a\r\n\r\nb" + std::string(kEnd)},
      {"empty name", kType, Field("", "b") + kEnd},
      {"no empty line", kType, "\r\n--B-1\r\nContent-Disposition: form-data; name=\"a\"\r\nb" + std::string(kEnd)},
      {"an extra header", kType,
       "\r\n--B-1\r\nContent-Disposition: form-data; name=\"a\"\r\nX: y\r\n\r\nb" + std::string(kEnd)},
      {"a file part without its type", kType,
       "\r\n--B-1\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.zip\"\r\n\r\nb" + std::string(kEnd)},
      {"a field after the file part", kType, File("a.zip", "b") + Good + kEnd},
      {"an empty file name", kType, File("", "b") + kEnd},
      {"an empty body", kType, ""},
  };
  for (const FCase& Case : Cases) {
    FMultipartForm Form;
    std::string Why;
    EXPECT_FALSE(ParseMultipartForm(Case.Type, Case.Body, Form, Why)) << Case.What;
    EXPECT_FALSE(Why.empty()) << Case.What;
  }
}

}  // namespace
