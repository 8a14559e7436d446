#pragma once
// Row structures of data tables: each registers a descriptor with its name,
// its parent structure and how it reads one row from JSON.
//
//   struct FLightType : FTableRowBase {
//     KELVO_ROW_STRUCT()
//     FText Name;
//   };
//   // in one .cpp, with a reader bool(FLightType&, const FJsonObject&):
//   KELVO_IMPLEMENT_ROW_STRUCT(FLightType, "LightType", FTableRowBase, &ReadLightType)

#include <functional>
#include <memory>
#include <type_traits>

#include "engine/core/Map.h"
#include "engine/core/Name.h"
#include "engine/json/JsonValue.h"

class UScriptStruct;

// The base of every row structure; its descriptor is "TableRowBase".
struct FTableRowBase {
  virtual ~FTableRowBase() = default;
  static const UScriptStruct* StaticStruct();
};

class UScriptStruct {
 public:
  using FMake = std::function<std::unique_ptr<FTableRowBase>()>;
  // False refuses the row (the table skips it).
  using FRead = std::function<bool(FTableRowBase&, const FJsonObject&)>;
  using FCopy = std::function<std::unique_ptr<FTableRowBase>(const FTableRowBase&)>;

  UScriptStruct(FName name, const UScriptStruct* super, FMake make, FRead read, FCopy copy)
      : Name(std::move(name)), Super(super), Make(std::move(make)), Read(std::move(read)), Copy(std::move(copy)) {}

  const FName& GetFName() const noexcept { return Name; }
  FString GetName() const { return Name.ToString(); }
  const UScriptStruct* GetSuperStruct() const noexcept { return Super; }
  bool IsChildOf(const UScriptStruct* other) const noexcept {
    for (const UScriptStruct* s = this; s; s = s->Super)
      if (s == other) return true;
    return false;
  }
  std::unique_ptr<FTableRowBase> MakeRow() const { return Make(); }
  bool ReadRow(FTableRowBase& row, const FJsonObject& json) const { return !Read || Read(row, json); }
  std::unique_ptr<FTableRowBase> CopyRow(const FTableRowBase& row) const { return Copy(row); }

 private:
  FName Name;
  const UScriptStruct* Super;
  FMake Make;
  FRead Read;
  FCopy Copy;
};

class FStructRegistry {
 public:
  static FStructRegistry& Get();
  // The first structure registered under a name keeps it.
  void Register(const UScriptStruct* s);
  // By name ("LightType") or script path ("/Script/KELVO.LightType").
  const UScriptStruct* Find(const FString& nameOrPath) const;

 private:
  TMap<FName, const UScriptStruct*> Structs;
};

namespace kelvo::assets {
// Makes and registers the descriptor of row structure T (derived from
// FTableRowBase); `read` fills a T from one row's JSON object.
template <class T>
const UScriptStruct* MakeRowStruct(const char* name, const UScriptStruct* super,
                                   std::function<bool(T&, const FJsonObject&)> read) {
  static_assert(std::is_base_of_v<FTableRowBase, T>, "row structures derive from FTableRowBase");
  UScriptStruct::FRead wrapped;
  if (read) wrapped = [read](FTableRowBase& row, const FJsonObject& json) { return read(static_cast<T&>(row), json); };
  auto* s = new UScriptStruct(  // descriptors live for the process, like classes
      FName(name), super, [] { return std::unique_ptr<FTableRowBase>(new T()); }, std::move(wrapped),
      [](const FTableRowBase& row) { return std::unique_ptr<FTableRowBase>(new T(static_cast<const T&>(row))); });
  FStructRegistry::Get().Register(s);
  return s;
}
}  // namespace kelvo::assets

// In the body of a row structure.
#define KELVO_ROW_STRUCT() static const UScriptStruct* StaticStruct();

// In one .cpp. Registers at start-up, so a table file can name the structure
// before any code has asked for it.
#define KELVO_IMPLEMENT_ROW_STRUCT(TStruct, DisplayName, TSuper, ...)                                         \
  const UScriptStruct* TStruct::StaticStruct() {                                                              \
    static const UScriptStruct* s = ::kelvo::assets::MakeRowStruct<TStruct>(                                  \
        DisplayName, TSuper::StaticStruct(), std::function<bool(TStruct&, const FJsonObject&)>(__VA_ARGS__)); \
    return s;                                                                                                 \
  }                                                                                                           \
  [[maybe_unused]] static const UScriptStruct* const TStruct##_RowStructRegistrant = TStruct::StaticStruct();
