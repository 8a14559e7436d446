#pragma once
// The pieces of the render service's multipart forms, byte for byte as the
// service reads them. Every form field is
//   CRLF "--" boundary CRLF "Content-Disposition: form-data; name=\"N\"" CRLF CRLF value
// so a body begins with CRLF; the file part adds "; filename=\"F\"" and a
// Content-Type line; the body ends with CRLF "--" boundary "--" CRLF.

#include "engine/core/String.h"

namespace kelvo::cloud_render {

inline constexpr const char* kBoundaryStem = "e543322540af456f9a3773049ca02529-";

// The stem followed by the number in decimal.
FString MakeBoundary(int RandomNumber);
FString MakeBoundaryBegin(const FString& Boundary);
FString MakeBoundaryEnd(const FString& Boundary);
FString MakeFormContentType(const FString& Boundary);
FString MakeFormField(const FString& Boundary, const FString& Name, const FString& Value);
// The file part up to its first byte.
FString MakeFilePartHeader(const FString& Boundary, const FString& FileName);

// The "message" field: {"Source" : "KELVO App ver. <version>", "uid" : "<uid>"},
// both values written as JSON strings, so that no quote in them ends a string.
FString MakeMetadata(const FString& Version, const FString& Uid);
FString JsonEscape(const FString& Text);

}  // namespace kelvo::cloud_render
