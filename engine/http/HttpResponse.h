#pragma once
// FHttpResponse: what a server answered, whatever the status code. Made by the
// transfer and handed to the game thread; read-only afterwards.

#include <memory>

#include "engine/core/Map.h"
#include "engine/core/String.h"
#include "engine/core/Types.h"

class FHttpResponse {
 public:
  FHttpResponse(int32 InResponseCode, TMap<FString, FString> InHeaders, FString InContent)
      : ResponseCode(InResponseCode), Headers(std::move(InHeaders)), Content(std::move(InContent)) {}

  int32 GetResponseCode() const noexcept { return ResponseCode; }
  // The body as received (bytes, not re-encoded).
  const FString& GetContentAsString() const noexcept { return Content; }
  // Header names compare without regard to case; a repeated header keeps its
  // values joined with ", ". Empty when absent.
  FString GetHeader(const FString& Name) const { return Headers.FindRef(Name); }
  const TMap<FString, FString>& GetAllHeaders() const noexcept { return Headers; }

 private:
  int32 ResponseCode = 0;
  TMap<FString, FString> Headers;
  FString Content;
};

using FHttpResponsePtr = std::shared_ptr<const FHttpResponse>;
