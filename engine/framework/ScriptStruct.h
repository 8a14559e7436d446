#pragma once
// Row structures of data tables: each registers a descriptor with its name,
// its parent structure and how it reads one row from JSON.

#include <functional>
#include <memory>

#include "engine/core/Map.h"
#include "engine/core/Name.h"
#include "engine/json/JsonValue.h"

struct FTableRowBase {
  virtual ~FTableRowBase() = default;
};

class UScriptStruct {
 public:
  using FMake = std::function<std::unique_ptr<FTableRowBase>()>;
  using FRead = std::function<bool(FTableRowBase&, const FJsonObject&)>;
  using FCopy = std::function<std::unique_ptr<FTableRowBase>(const FTableRowBase&)>;

  UScriptStruct(FName name, const UScriptStruct* super, FMake make, FRead read, FCopy copy)
      : Name(std::move(name)), Super(super), Make(std::move(make)), Read(std::move(read)), Copy(std::move(copy)) {}

  const FName& GetFName() const noexcept { return Name; }
  const UScriptStruct* GetSuperStruct() const noexcept { return Super; }
  bool IsChildOf(const UScriptStruct* other) const noexcept {
    for (const UScriptStruct* s = this; s; s = s->Super)
      if (s == other) return true;
    return false;
  }
  std::unique_ptr<FTableRowBase> MakeRow() const { return Make(); }
  bool ReadRow(FTableRowBase& row, const FJsonObject& json) const { return Read(row, json); }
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
  void Register(const UScriptStruct* s);
  const UScriptStruct* Find(const FName& name) const { return Structs.FindRef(name); }

 private:
  TMap<FName, const UScriptStruct*> Structs;
};

namespace kelvo::assets {
// Makes and registers the descriptor of row structure T (derived from
// FTableRowBase); `read` fills a T from one row's JSON object.
template <class T>
const UScriptStruct* MakeRowStruct(const char* name, const UScriptStruct* super,
                                   std::function<bool(T&, const FJsonObject&)> read) {
  auto* s = new UScriptStruct(  // descriptors live for the process
      FName(name), super, [] { return std::unique_ptr<FTableRowBase>(new T()); },
      [read](FTableRowBase& row, const FJsonObject& json) { return read(static_cast<T&>(row), json); },
      [](const FTableRowBase& row) { return std::unique_ptr<FTableRowBase>(new T(static_cast<const T&>(row))); });
  FStructRegistry::Get().Register(s);
  return s;
}
}  // namespace kelvo::assets
