#pragma once
// A strict reader of the multipart form bodies the application sends to the
// render service. It accepts exactly the layout the application writes and
// nothing looser:
//
//   Content-Type: multipart/form-data; boundary=B
//   body:  ( CRLF "--" B CRLF "Content-Disposition: form-data; name=\"N\"" CRLF CRLF value )*
//          [ CRLF "--" B CRLF "Content-Disposition: form-data; name=\"file\"; filename=\"F\"" CRLF
//            "Content-Type: application/zip" CRLF CRLF bytes ]
//          CRLF "--" B "--" CRLF
//
// A file part can only come last.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvo::render_service {

struct FFilePart {
  std::string Name;
  std::string FileName;
  std::string ContentType;
  std::string Bytes;
};

struct FMultipartForm {
  std::string Boundary;
  std::vector<std::pair<std::string, std::string>> Fields;
  std::optional<FFilePart> File;
};

// The boundary of a "multipart/form-data; boundary=..." content type.
bool ParseFormContentType(std::string_view ContentType, std::string& Boundary, std::string& Why);

// False with a reason when the body is not exactly in the layout above.
bool ParseMultipartForm(std::string_view ContentType, std::string_view Body, FMultipartForm& Out, std::string& Why);

}  // namespace kelvo::render_service
