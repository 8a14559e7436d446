// Feeds arbitrary bytes to the JSON reader as replies and settings files use
// it, and checks that what it read survives a write and a second read.
// Built and run by scripts/build-fuzzers.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/json/JsonValue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  (void)kelvo::json::Parse(Text);
  const TSharedPtr<FJsonObject> Read = kelvo::json::ParseObject(Text);
  if (!Read) return 0;
  // The first write settles the forms ("-0" reads back as the integer 0);
  // from there, writing and reading again changes nothing, in either layout.
  const TSharedPtr<FJsonObject> Root = kelvo::json::ParseObject(kelvo::json::WriteCondensed(*Read));
  if (!Root) std::abort();
  const FString Condensed = kelvo::json::WriteCondensed(*Root);
  const TSharedPtr<FJsonObject> Again = kelvo::json::ParseObject(Condensed);
  if (!Again || kelvo::json::WriteCondensed(*Again) != Condensed) std::abort();
  const TSharedPtr<FJsonObject> Pretty = kelvo::json::ParseObject(kelvo::json::WritePretty(*Read));
  if (!Pretty || kelvo::json::WriteCondensed(*Pretty) != Condensed) std::abort();
  if (kelvo::json::WriteCondensed(*Read->Clone()) != kelvo::json::WriteCondensed(*Read)) std::abort();
  return 0;
}
