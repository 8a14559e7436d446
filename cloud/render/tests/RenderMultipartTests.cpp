/*
 * Compares the exact text made by the multipart helpers and the metadata builder with literal
 * strings, row by row in two tables. The first table covers the boundary, its opening and closing
 * lines, the content type, form fields and the header of the file part; the second covers the JSON
 * message. The checks are EXPECT, so one wrong row is reported by its label or uid and the rest
 * still run.
 */
#include <gtest/gtest.h>

#include "cloud/render/RenderMultipart.h"

namespace {

namespace render = kelvo::cloud_render;

// The same text as MakeBoundary(4711), which the first row checks. The other rows take this
// constant as input, so they do not depend on MakeBoundary being right.
constexpr const char* kBoundary = "e543322540af456f9a3773049ca02529-4711";

TEST(RenderMultipartTest, PiecesAreTheServicesBytes) {
  struct FCase {
    const char* What;
    FString Made;
    FString Expected;
  };
  // A part starts with a line break but ends without one, so the break after a value comes from
  // whatever follows it: "App-3" and then the boundary end gives "App-3\r\n--...-4711--\r\n".
  const FCase Cases[] = {
      {"boundary", render::MakeBoundary(4711), kBoundary},
      {"boundary of 0", render::MakeBoundary(0), "e543322540af456f9a3773049ca02529-0"},
      {"boundary begin", render::MakeBoundaryBegin(kBoundary), "--e543322540af456f9a3773049ca02529-4711\r\n"},
      {"boundary end", render::MakeBoundaryEnd(kBoundary), "\r\n--e543322540af456f9a3773049ca02529-4711--\r\n"},
      {"content type", render::MakeFormContentType(kBoundary),
       "multipart/form-data; boundary=e543322540af456f9a3773049ca02529-4711"},
      {"field", render::MakeFormField(kBoundary, "taskID", "App-3"),
       "\r\n--e543322540af456f9a3773049ca02529-4711\r\n"
       "Content-Disposition: form-data; name=\"taskID\"\r\n"
       "\r\n"
       "App-3"},
      {"empty field", render::MakeFormField(kBoundary, "jobID", ""),
       "\r\n--e543322540af456f9a3773049ca02529-4711\r\n"
       "Content-Disposition: form-data; name=\"jobID\"\r\n"
       "\r\n"},
      {"file part header", render::MakeFilePartHeader(kBoundary, "CloudJob_3.zip"),
       "\r\n--e543322540af456f9a3773049ca02529-4711\r\n"
       "Content-Disposition: form-data; name=\"file\"; filename=\"CloudJob_3.zip\"\r\n"
       "Content-Type: application/zip\r\n"
       "\r\n"},
  };
  for (const FCase& Case : Cases) EXPECT_EQ(Case.Made, Case.Expected) << Case.What;
}

TEST(RenderMultipartTest, TheMessageIsJsonWhateverTheValuesHold) {
  struct FCase {
    const char* Version;
    const char* Uid;
    const char* Expected;
  };
  const FCase Cases[] = {
      {"0.1.0", "uid-7", R"({"Source" : "KELVO App ver. 0.1.0", "uid" : "uid-7"})"},
      {"unknown", "unknown", R"({"Source" : "KELVO App ver. unknown", "uid" : "unknown"})"},
      {"1\"2", "a\"}, \"uid\" : \"b", R"({"Source" : "KELVO App ver. 1\"2", "uid" : "a\"}, \"uid\" : \"b"})"},
      {"back\\slash", "line\r\nbreak\ttab",
       R"({"Source" : "KELVO App ver. back\\slash", "uid" : "line\r\nbreak\ttab"})"},
      {"", "\x01", R"({"Source" : "KELVO App ver. ", "uid" : "\u0001"})"},
      {"1.0", "Zoë", R"({"Source" : "KELVO App ver. 1.0", "uid" : "Zoë"})"},
  };
  for (const FCase& Case : Cases) EXPECT_EQ(render::MakeMetadata(Case.Version, Case.Uid), Case.Expected) << Case.Uid;
}

}  // namespace
