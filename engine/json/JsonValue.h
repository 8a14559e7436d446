#pragma once
// The engine's JSON value model: numbers are doubles, object keys compare
// without regard to case and keep their insertion order.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Map.h"
#include "engine/core/String.h"

template <class T>
using TSharedPtr = std::shared_ptr<T>;

enum class EJson { None, Null, String, Number, Boolean, Array, Object };

class FJsonObject;

class FJsonValue {
 public:
  virtual ~FJsonValue() = default;
  EJson Type = EJson::None;

  // Conversions as the engine's values make them. Each returns false and leaves
  // `out` unchanged when this value does not convert.
  virtual bool TryGetString(FString& out) const;
  virtual bool TryGetNumber(double& out) const;
  bool TryGetNumber(float& out) const;
  // Truncated toward zero and clamped to the int32 range; false for NaN.
  bool TryGetNumber(std::int32_t& out) const;
  virtual bool TryGetBool(bool& out) const;
  virtual bool TryGetArray(const std::vector<TSharedPtr<FJsonValue>>*& out) const;
  virtual bool TryGetObject(const TSharedPtr<FJsonObject>*& out) const;

  // Accessors that return a neutral value on the wrong type.
  FString AsString() const;
  double AsNumber() const;
  bool AsBool() const;
  const std::vector<TSharedPtr<FJsonValue>>& AsArray() const;
  TSharedPtr<FJsonObject> AsObject() const;
  bool IsNull() const { return Type == EJson::Null || Type == EJson::None; }

 protected:
  FJsonValue() = default;
  explicit FJsonValue(EJson type) : Type(type) {}
};

class FJsonValueString final : public FJsonValue {
 public:
  using FJsonValue::TryGetNumber;
  explicit FJsonValueString(FString v) : FJsonValue(EJson::String), Value(std::move(v)) {}
  bool TryGetString(FString& out) const override;
  bool TryGetNumber(double& out) const override;
  bool TryGetBool(bool& out) const override;
  FString Value;
};

class FJsonValueNumber final : public FJsonValue {
 public:
  using FJsonValue::TryGetNumber;
  explicit FJsonValueNumber(double v) : FJsonValue(EJson::Number), Value(v) {}
  bool TryGetString(FString& out) const override;
  bool TryGetNumber(double& out) const override;
  bool TryGetBool(bool& out) const override;
  double Value;
};

class FJsonValueBoolean final : public FJsonValue {
 public:
  using FJsonValue::TryGetNumber;
  explicit FJsonValueBoolean(bool v) : FJsonValue(EJson::Boolean), Value(v) {}
  bool TryGetString(FString& out) const override;
  bool TryGetNumber(double& out) const override;
  bool TryGetBool(bool& out) const override;
  bool Value;
};

class FJsonValueNull final : public FJsonValue {
 public:
  FJsonValueNull() : FJsonValue(EJson::Null) {}
};

class FJsonValueArray final : public FJsonValue {
 public:
  explicit FJsonValueArray(std::vector<TSharedPtr<FJsonValue>> v) : FJsonValue(EJson::Array), Value(std::move(v)) {}
  bool TryGetArray(const std::vector<TSharedPtr<FJsonValue>>*& out) const override;
  std::vector<TSharedPtr<FJsonValue>> Value;
};

class FJsonValueObject final : public FJsonValue {
 public:
  explicit FJsonValueObject(TSharedPtr<FJsonObject> v) : FJsonValue(EJson::Object), Value(std::move(v)) {}
  bool TryGetObject(const TSharedPtr<FJsonObject>*& out) const override;
  TSharedPtr<FJsonObject> Value;
};

class FJsonObject {
 public:
  TMap<FString, TSharedPtr<FJsonValue>> Values;

  bool HasField(const FString& key) const { return Values.Contains(key); }
  TSharedPtr<FJsonValue> TryGetField(const FString& key) const { return Values.FindRef(key); }
  void SetField(const FString& key, TSharedPtr<FJsonValue> value) { Values.Add(key, std::move(value)); }
  void RemoveField(const FString& key) { Values.Remove(key); }

  void SetStringField(const FString& key, FString v) {
    SetField(key, std::make_shared<FJsonValueString>(std::move(v)));
  }
  void SetNumberField(const FString& key, double v) { SetField(key, std::make_shared<FJsonValueNumber>(v)); }
  void SetBoolField(const FString& key, bool v) { SetField(key, std::make_shared<FJsonValueBoolean>(v)); }
  void SetObjectField(const FString& key, TSharedPtr<FJsonObject> v) {
    SetField(key, std::make_shared<FJsonValueObject>(std::move(v)));
  }
  void SetArrayField(const FString& key, std::vector<TSharedPtr<FJsonValue>> v) {
    SetField(key, std::make_shared<FJsonValueArray>(std::move(v)));
  }
  void SetNullField(const FString& key) { SetField(key, std::make_shared<FJsonValueNull>()); }

  bool TryGetStringField(const FString& key, FString& out) const;
  bool TryGetNumberField(const FString& key, double& out) const;
  bool TryGetNumberField(const FString& key, std::int32_t& out) const;
  bool TryGetBoolField(const FString& key, bool& out) const;
  bool TryGetArrayField(const FString& key, const std::vector<TSharedPtr<FJsonValue>>*& out) const;
  bool TryGetObjectField(const FString& key, const TSharedPtr<FJsonObject>*& out) const;

  // A deep copy: the copy shares no value with this object.
  TSharedPtr<FJsonObject> Clone() const;
};

namespace kelvo::json {
// Containers nested deeper than this are refused: the text reads as malformed.
inline constexpr std::size_t MaxNestingDepth = 512;

// Parses text whose root is any JSON value. Null on malformed text.
TSharedPtr<FJsonValue> Parse(std::string_view text);
// Parses text whose root must be an object. Null otherwise.
TSharedPtr<FJsonObject> ParseObject(std::string_view text);
// The engine's pretty layout ("\r\n", tabs, ": "); numbers as "%.17g", NaN and infinities as null.
FString WritePretty(const FJsonObject& root);
// One line, no white space.
FString WriteCondensed(const FJsonObject& root);
}  // namespace kelvo::json
