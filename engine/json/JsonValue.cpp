/*
 * Implements the conversions, field lookups and deep copy of the JSON value model. The base class
 * refuses each conversion, and the subclasses override those they support. The float and int32
 * forms and the As accessors are built on those virtual calls, so they follow the overrides.
 * FJsonObject looks up a key and hands the work to the value found, so a missing key and a value
 * that does not convert both come back as false.
 */
#include "engine/json/JsonValue.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// AsArray returns a reference, so its fallback must outlive the call; this one array serves each
// value that is not an array.
const std::vector<TSharedPtr<FJsonValue>> EmptyArray;

// The whole text must be a decimal number; "inf", "nan", hex and padding are not numbers.
bool ParseNumericText(std::string_view text, double& out) {
  // A view used just to check the first character after an optional sign. from_chars would accept
  // "inf" and "nan" by itself, so a digit or a point is required here; that also stops "+-5".
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty() || !((digits.front() >= '0' && digits.front() <= '9') || digits.front() == '.')) return false;
  // The check above has proved that text is not empty, so front() is valid. "+1.5" is parsed as
  // "1.5".
  if (text.front() == '+') text.remove_prefix(1);  // from_chars takes '-' only
  double value = 0;
  const char* last = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), last, value, std::chars_format::general);
  // The parse must use up the text: "0x10" reads 0 and stops at the x, so it is refused. A lone
  // "." or an overflow such as "1e400" sets ec. In each case out keeps its old value.
  if (ec != std::errc() || ptr != last) return false;
  out = value;
  return true;
}

}  // namespace

// ---- FJsonValue: nothing converts unless a subclass says so ----

bool FJsonValue::TryGetString(FString&) const { return false; }
bool FJsonValue::TryGetNumber(double&) const { return false; }
bool FJsonValue::TryGetBool(bool&) const { return false; }
bool FJsonValue::TryGetArray(const std::vector<TSharedPtr<FJsonValue>>*&) const { return false; }
bool FJsonValue::TryGetObject(const TSharedPtr<FJsonObject>*&) const { return false; }

bool FJsonValue::TryGetNumber(float& out) const {
  double d = 0;
  if (!TryGetNumber(d)) return false;
  // Out-of-range doubles become infinities explicitly: the plain cast would be undefined.
  constexpr double maxFloat = std::numeric_limits<float>::max();
  // NaN fails both comparisons and reaches the cast, which keeps it NaN. A value such as 1e39
  // becomes infinity, and the call still returns true.
  if (d > maxFloat)
    out = std::numeric_limits<float>::infinity();
  else if (d < -maxFloat)
    out = -std::numeric_limits<float>::infinity();
  else
    out = static_cast<float>(d);
  return true;
}

bool FJsonValue::TryGetNumber(std::int32_t& out) const {
  double d = 0;
  // NaN has to leave here, because it would fail both range tests below and reach an undefined
  // cast.
  if (!TryGetNumber(d) || std::isnan(d)) return false;
  const double t = std::trunc(d);
  // The limits are tested before the cast, so the cast sees only values that fit: 3e9 gives
  // 2147483647, -2.9 gives -2, and the infinities clamp to the ends.
  if (t >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    out = std::numeric_limits<std::int32_t>::max();
  else if (t <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    out = std::numeric_limits<std::int32_t>::min();
  else
    out = static_cast<std::int32_t>(t);
  return true;
}

FString FJsonValue::AsString() const {
  FString s;
  // The result can be ignored because a failed conversion leaves s empty. AsNumber and AsBool rely
  // on the same rule for their 0 and false.
  TryGetString(s);
  return s;
}

double FJsonValue::AsNumber() const {
  double d = 0;
  TryGetNumber(d);
  return d;
}

bool FJsonValue::AsBool() const {
  bool b = false;
  TryGetBool(b);
  return b;
}

const std::vector<TSharedPtr<FJsonValue>>& FJsonValue::AsArray() const {
  const std::vector<TSharedPtr<FJsonValue>>* array = nullptr;
  // The reference points into this value, so it must not be used after the value is gone.
  return TryGetArray(array) ? *array : EmptyArray;
}

TSharedPtr<FJsonObject> FJsonValue::AsObject() const {
  const TSharedPtr<FJsonObject>* object = nullptr;
  // Returns a shared pointer copy, so the object stays alive for the caller even if this value is
  // destroyed.
  return TryGetObject(object) ? *object : nullptr;
}

// ---- strings ----

bool FJsonValueString::TryGetString(FString& out) const {
  out = Value;
  return true;
}

bool FJsonValueString::TryGetNumber(double& out) const { return ParseNumericText(Value, out); }

bool FJsonValueString::TryGetBool(bool& out) const {
  using kelvo::str::EqualsIgnoreCase;
  // Words match without regard to case, digits exactly. The text "2" is therefore no boolean,
  // although the number 2 converts to true.
  if (EqualsIgnoreCase(Value, "true") || EqualsIgnoreCase(Value, "yes") || Value == "1") {
    out = true;
    return true;
  }
  if (EqualsIgnoreCase(Value, "false") || EqualsIgnoreCase(Value, "no") || Value == "0") {
    out = false;
    return true;
  }
  return false;
}

// ---- numbers ----

bool FJsonValueNumber::TryGetString(FString& out) const {
  out = kelvo::str::FromDouble(Value);
  return true;
}

bool FJsonValueNumber::TryGetNumber(double& out) const {
  out = Value;
  return true;
}

bool FJsonValueNumber::TryGetBool(bool& out) const {
  // NaN compares unequal to 0, so without this test it would read as true.
  if (std::isnan(Value)) return false;
  out = Value != 0.0;
  return true;
}

// ---- booleans ----

bool FJsonValueBoolean::TryGetString(FString& out) const {
  out = Value ? "true" : "false";
  return true;
}

bool FJsonValueBoolean::TryGetNumber(double& out) const {
  out = Value ? 1.0 : 0.0;
  return true;
}

bool FJsonValueBoolean::TryGetBool(bool& out) const {
  out = Value;
  return true;
}

// ---- containers ----

bool FJsonValueArray::TryGetArray(const std::vector<TSharedPtr<FJsonValue>>*& out) const {
  // Lends the stored vector without copying it; the pointer is valid while this value exists.
  out = &Value;
  return true;
}

bool FJsonValueObject::TryGetObject(const TSharedPtr<FJsonObject>*& out) const {
  // An object value can hold a null pointer. Refusing it here means that a caller who gets true
  // can dereference the object.
  if (!Value) return false;
  out = &Value;
  return true;
}

// ---- FJsonObject ----

bool FJsonObject::TryGetStringField(const FString& key, FString& out) const {
  // The local pointer keeps the value alive during the conversion, and the null test covers a key
  // with no value. The number and boolean lookups work the same way.
  const TSharedPtr<FJsonValue> v = TryGetField(key);
  return v && v->TryGetString(out);
}

bool FJsonObject::TryGetNumberField(const FString& key, double& out) const {
  const TSharedPtr<FJsonValue> v = TryGetField(key);
  return v && v->TryGetNumber(out);
}

bool FJsonObject::TryGetNumberField(const FString& key, std::int32_t& out) const {
  const TSharedPtr<FJsonValue> v = TryGetField(key);
  return v && v->TryGetNumber(out);
}

bool FJsonObject::TryGetBoolField(const FString& key, bool& out) const {
  const TSharedPtr<FJsonValue> v = TryGetField(key);
  return v && v->TryGetBool(out);
}

bool FJsonObject::TryGetArrayField(const FString& key, const std::vector<TSharedPtr<FJsonValue>>*& out) const {
  // The pointer handed out leads into the value held in Values, so replacing or removing the field
  // can leave it dangling. The same holds for TryGetObjectField.
  const TSharedPtr<FJsonValue>* v = Values.Find(key);
  return v && *v && (*v)->TryGetArray(out);
}

bool FJsonObject::TryGetObjectField(const FString& key, const TSharedPtr<FJsonObject>*& out) const {
  const TSharedPtr<FJsonValue>* v = Values.Find(key);
  return v && *v && (*v)->TryGetObject(out);
}

namespace {

// Copies one value and recurses into containers, one call level per nesting level. A null pointer
// fails each cast and comes out as a JSON null, so the copy holds no null pointers as values.
TSharedPtr<FJsonValue> CloneValue(const TSharedPtr<FJsonValue>& value) {
  // Dispatch on the concrete class rather than on the public Type field.
  const FJsonValue* v = value.get();
  if (const auto* s = dynamic_cast<const FJsonValueString*>(v)) return std::make_shared<FJsonValueString>(s->Value);
  if (const auto* n = dynamic_cast<const FJsonValueNumber*>(v)) return std::make_shared<FJsonValueNumber>(n->Value);
  if (const auto* b = dynamic_cast<const FJsonValueBoolean*>(v)) return std::make_shared<FJsonValueBoolean>(b->Value);
  if (const auto* a = dynamic_cast<const FJsonValueArray*>(v)) {
    std::vector<TSharedPtr<FJsonValue>> items;
    items.reserve(a->Value.size());
    for (const auto& item : a->Value) items.push_back(CloneValue(item));
    return std::make_shared<FJsonValueArray>(std::move(items));
  }
  // An object value without an object fails this test and is copied as a JSON null.
  if (const auto* o = dynamic_cast<const FJsonValueObject*>(v); o && o->Value)
    return std::make_shared<FJsonValueObject>(o->Value->Clone());
  return std::make_shared<FJsonValueNull>();
}

}  // namespace

TSharedPtr<FJsonObject> FJsonObject::Clone() const {
  auto copy = std::make_shared<FJsonObject>();
  // Fields are added in the order of the source, which keeps the insertion order in the copy.
  for (const auto& [key, value] : Values) copy->SetField(key, CloneValue(value));
  return copy;
}
