/*
 * Reads a multipart/form-data body and gives a reason in words when it departs from one fixed
 * layout. ParseMultipartForm takes the boundary from the content type, walks from delimiter to
 * delimiter and hands the bytes between them to ParsePart, which adds a field or sets the file.
 * After a failure the form may still hold the parts read before it, so it counts only when the
 * result is true.
 */
#include "tools/render-service/Multipart.h"

namespace kelvo::render_service {
namespace {

constexpr std::string_view kCrlf = "\r\n";
// Ends with the opening quote, so TakeQuoted starts at the first character of the name.
constexpr std::string_view kFieldHeader = "Content-Disposition: form-data; name=\"";

// Letters, digits and the few marks RFC 2046 allows, without spaces.
bool IsBoundaryText(std::string_view Text) {
  if (Text.empty() || Text.size() > 70) return false;
  for (const char C : Text) {
    // Explicit ranges keep the test independent of the locale and of whether char is signed.
    const bool bAlnum = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
    if (!bAlnum && std::string_view("'()+_,-./:=?").find(C) == std::string_view::npos) return false;
  }
  return true;
}

// A quoted name up to its closing quote; no quote, CR or LF inside.
bool TakeQuoted(std::string_view& Text, std::string& Out) {
  // A backslash does not escape a quote; the first quote ends the name. From file";
  // filename="a.zip" this takes file and leaves ; filename="a.zip" for the caller.
  const std::size_t End = Text.find('"');
  if (End == std::string_view::npos) return false;
  const std::string_view Value = Text.substr(0, End);
  if (Value.find_first_of("\r\n") != std::string_view::npos) return false;
  Out = std::string(Value);
  Text.remove_prefix(End + 1);
  return true;
}

// One part: its header lines, an empty line, its content.
bool ParsePart(std::string_view Part, FMultipartForm& Out, std::string& Why) {
  // Once a file is set, a further part of either kind is refused.
  if (Out.File) {
    Why = "a part follows the file part";
    return false;
  }
  // The first empty line ends the headers; later ones belong to the content.
  const std::size_t HeaderEnd = Part.find("\r\n\r\n");
  if (HeaderEnd == std::string_view::npos) {
    Why = "a part has no empty line after its headers";
    return false;
  }
  std::string_view Headers = Part.substr(0, HeaderEnd);
  const std::string_view Content = Part.substr(HeaderEnd + 4);
  if (!Headers.starts_with(kFieldHeader)) {
    Why = "a part does not begin with Content-Disposition: form-data; name=\"...\"";
    return false;
  }
  Headers.remove_prefix(kFieldHeader.size());
  std::string Name;
  if (!TakeQuoted(Headers, Name) || Name.empty()) {
    Why = "a part's name is not a quoted, non-empty name";
    return false;
  }
  // Nothing after the name means a plain field, so a field with a Content-Type line is refused
  // further down.
  if (Headers.empty()) {
    Out.Fields.emplace_back(std::move(Name), std::string(Content));
    return true;
  }
  constexpr std::string_view kFileName = "; filename=\"";
  // Filled locally and moved to Out at the end, so a refused file part leaves Out.File unset.
  FFilePart File;
  File.Name = std::move(Name);
  if (!Headers.starts_with(kFileName)) {
    Why = "a part's Content-Disposition carries more than its name, but no filename";
    return false;
  }
  Headers.remove_prefix(kFileName.size());
  if (!TakeQuoted(Headers, File.FileName) || File.FileName.empty()) {
    Why = "the file part's filename is not a quoted, non-empty name";
    return false;
  }
  constexpr std::string_view kType = "\r\nContent-Type: ";
  if (!Headers.starts_with(kType)) {
    Why = "the file part has no Content-Type line";
    return false;
  }
  Headers.remove_prefix(kType.size());
  if (Headers.empty() || Headers.find_first_of("\r\n") != std::string_view::npos) {
    Why = "the file part's Content-Type is not one line";
    return false;
  }
  File.ContentType = std::string(Headers);
  File.Bytes = std::string(Content);
  Out.File = std::move(File);
  return true;
}

}  // namespace

bool ParseFormContentType(std::string_view ContentType, std::string& Boundary, std::string& Why) {
  constexpr std::string_view kPrefix = "multipart/form-data; boundary=";
  if (!ContentType.starts_with(kPrefix)) {
    Why = "the Content-Type is not multipart/form-data; boundary=...";
    return false;
  }
  const std::string_view Value = ContentType.substr(kPrefix.size());
  // Quotes and semicolons are not boundary characters, so a quoted boundary or a further parameter
  // fails here.
  if (!IsBoundaryText(Value)) {
    Why = "the boundary is empty, too long or holds characters a boundary may not hold";
    return false;
  }
  Boundary = std::string(Value);
  return true;
}

bool ParseMultipartForm(std::string_view ContentType, std::string_view Body, FMultipartForm& Out, std::string& Why) {
  Out = {};
  if (!ParseFormContentType(ContentType, Out.Boundary, Why)) return false;
  // The leading CRLF belongs to the delimiter, not to the content before it.
  const std::string Delimiter = "\r\n--" + Out.Boundary;
  if (!Body.starts_with(Delimiter)) {
    Why = "the body does not begin with CRLF and the boundary";
    return false;
  }
  std::size_t Position = Delimiter.size();
  while (true) {
    const std::string_view Rest = Body.substr(Position);
    // Position is just past a delimiter here. A form without parts is accepted.
    if (Rest == "--\r\n") return true;
    if (!Rest.starts_with(kCrlf)) {
      Why = Rest.starts_with("--") ? "the closing boundary is not the end of the body"
                                   : "a boundary is not followed by CRLF";
      return false;
    }
    // With boundary B the delimiter has 5 bytes, so the first part starts at 7.
    const std::size_t PartStart = Position + kCrlf.size();
    const std::size_t Next = Body.find(Delimiter, PartStart);
    if (Next == std::string_view::npos) {
      Why = "the body does not end with the closing boundary";
      return false;
    }
    if (!ParsePart(Body.substr(PartStart, Next - PartStart), Out, Why)) return false;
    Position = Next + Delimiter.size();
  }
}

}  // namespace kelvo::render_service
