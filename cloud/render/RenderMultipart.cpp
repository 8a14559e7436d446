/*
 * Joins the text pieces of a multipart body. Each part opens with its own line break and leaves
 * none after its value, so fields, file part, file bytes and end line follow one another with
 * nothing between them. Names and values go in as given, so callers must keep line breaks and
 * quotes out of them; only the metadata values are escaped, for JSON.
 */
#include "cloud/render/RenderMultipart.h"

namespace kelvo::cloud_render {
namespace {
constexpr const char* kCrlf = "\r\n";
}  // namespace

FString MakeBoundary(int RandomNumber) { return kBoundaryStem + std::to_string(RandomNumber); }

FString MakeBoundaryBegin(const FString& Boundary) { return "--" + Boundary + kCrlf; }

// The parentheses make a string first; without them two character pointers would be added, which
// does not compile.
FString MakeBoundaryEnd(const FString& Boundary) { return kCrlf + ("--" + Boundary) + "--" + kCrlf; }

FString MakeFormContentType(const FString& Boundary) { return "multipart/form-data; boundary=" + Boundary; }

FString MakeFormField(const FString& Boundary, const FString& Name, const FString& Value) {
  FString Field = kCrlf;
  Field += "--" + Boundary + kCrlf;
  Field += "Content-Disposition: form-data; name=\"" + Name + "\"" + kCrlf;
  Field += kCrlf;
  Field += Value;
  return Field;
}

FString MakeFilePartHeader(const FString& Boundary, const FString& FileName) {
  FString Header = kCrlf;
  Header += "--" + Boundary + kCrlf;
  Header += "Content-Disposition: form-data; name=\"file\"; filename=\"" + FileName + "\"" + kCrlf;
  Header += FString("Content-Type: application/zip") + kCrlf;
  Header += kCrlf;
  return Header;
}

FString JsonEscape(const FString& Text) {
  FString Out;
  Out.reserve(Text.size());
  for (const char C : Text) {
    switch (C) {
      case '"':
        Out += "\\\"";
        break;
      case '\\':
        Out += "\\\\";
        break;
      case '\n':
        Out += "\\n";
        break;
      case '\r':
        Out += "\\r";
        break;
      case '\t':
        Out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(C) < 0x20)
          Out += kelvo::str::Printf("\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(C)));
        else
          Out += C;
    }
  }
  return Out;
}

FString MakeMetadata(const FString& Version, const FString& Uid) {
  return kelvo::str::Printf("{\"Source\" : \"KELVO App ver. %s\", \"uid\" : \"%s\"}", JsonEscape(Version).c_str(),
                            JsonEscape(Uid).c_str());
}

}  // namespace kelvo::cloud_render
