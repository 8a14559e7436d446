/*
 * Turns errors into text for logs: Make stores the message with a shortened source position, and
 * Describe joins both with the code's name.
 */
#include "engine/core/Expected.h"

#include <string_view>

namespace kelvo {

const char* LexToString(EErrorCode Code) {
  switch (Code) {
    case EErrorCode::Unknown:
      return "Unknown";
    case EErrorCode::InvalidArgument:
      return "InvalidArgument";
    case EErrorCode::NotFound:
      return "NotFound";
    case EErrorCode::WrongKind:
      return "WrongKind";
    case EErrorCode::TooLarge:
      return "TooLarge";
    case EErrorCode::Io:
      return "Io";
    case EErrorCode::OutOfMemory:
      return "OutOfMemory";
    case EErrorCode::Malformed:
      return "Malformed";
    case EErrorCode::Unresolved:
      return "Unresolved";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "Unknown";
}

FError FError::Make(EErrorCode InCode, FString InMessage, const FSourceLocation Location) {
  // Only the file's name: the build folder's prefix says nothing in a log.
  std::string_view File = Location.File;
  // "/src/core/A.cpp" becomes "A.cpp"; a name without a slash stays whole.
  if (const auto Slash = File.rfind('/'); Slash != std::string_view::npos) File.remove_prefix(Slash + 1);
  return {InCode, std::move(InMessage), str::Printf("%.*s:%u", int(File.size()), File.data(), Location.Line)};
}

FString FError::Describe() const {
  FString Out = Message + " (" + LexToString(Code);
  // Where is empty when an FError was filled in without Make. The result is then "no file
  // (NotFound)" instead of "no file (NotFound at A.cpp:12)".
  if (!Where.empty()) Out += " at " + Where;
  return Out + ")";
}

}  // namespace kelvo
