/*
 * Gives typed access to the fields of one JSON document through a cursor that starts at the root.
 * Reads look a key up in the cursor's object and writes set it there. The scopes work by swapping
 * the cursor: each remembers the object it found and puts it back when destroyed. Scopes must
 * therefore close in the reverse order of opening, as nested blocks do.
 */
#include "session/Serializer.h"

#include <utility>

#include "engine/core/FileHelper.h"

KELVO_IMPLEMENT_CLASS(USerializer, "Serializer", "/Script/KELVO")

namespace {

using FJsonArray = std::vector<TSharedPtr<FJsonValue>>;

TSharedPtr<FJsonValue> Number(double value) { return std::make_shared<FJsonValueNumber>(value); }

// The reads are const members; the class table's helper takes non-const ones.
template <class... Args>
void AddConstMember(UClass& cls, const FName& name, bool (USerializer::*method)(Args...) const) {
  // The cast is unchecked, so self must be a USerializer. The method pointer is captured by value
  // because the stored function outlives this call.
  cls.AddFunction<bool(UObject*, Args...)>(name, [method](UObject* self, Args... args) {
    return (static_cast<const USerializer*>(self)->*method)(std::forward<Args>(args)...);
  });
}

}  // namespace

// Both pointers share one object, so the first writes land in the document. RootObject is declared
// first and is thus ready when CurrentObject copies it.
USerializer::USerializer() : RootObject(std::make_shared<FJsonObject>()), CurrentObject(RootObject) {}

void USerializer::RegisterFunctions(UClass& cls) {
  // The argument types are spelled out because ReadBool, ReadString and ReadName also have
  // overloads taking optionals; the types pick the plain one.
  AddConstMember<FString, bool&>(cls, "ReadBool", &USerializer::ReadBool);
  AddConstMember<FString, std::int32_t&>(cls, "ReadInt", &USerializer::ReadInt);
  AddConstMember<FString, float&>(cls, "ReadFloat", &USerializer::ReadFloat);
  AddConstMember<FString, FString&>(cls, "ReadString", &USerializer::ReadString);
  AddConstMember<FString, FName&>(cls, "ReadName", &USerializer::ReadName);
  AddConstMember<FString, FString&>(cls, "ReadLocalizedString", &USerializer::ReadLocalizedString);
  AddConstMember<FString, FLinearColor&>(cls, "ReadColor", &USerializer::ReadColor);
  AddConstMember<FString, FVector&>(cls, "ReadVector", &USerializer::ReadVector);
  cls.AddMemberFunction("WriteBool", &USerializer::WriteBool);
  cls.AddMemberFunction("WriteInt", &USerializer::WriteInt);
  cls.AddMemberFunction("WriteFloat", &USerializer::WriteFloat);
  cls.AddMemberFunction("WriteString", &USerializer::WriteString);
  cls.AddMemberFunction("WriteName", &USerializer::WriteName);
  cls.AddMemberFunction("WriteText", &USerializer::WriteText);
  cls.AddMemberFunction("WriteColor", &USerializer::WriteColor);
  cls.AddMemberFunction("WriteVector", &USerializer::WriteVector);
}

// ---- document ----

bool USerializer::LoadFromFile(const FString& path) {
  FString text;
  if (!FFileHelper::LoadFileToString(text, path)) return false;
  return LoadFromString(text);
}

bool USerializer::LoadFromString(const FString& text) {
  // Parsed into a local first, so that a failure leaves the present document and cursor alone.
  TSharedPtr<FJsonObject> parsed = kelvo::json::ParseObject(text);
  if (!parsed) return false;
  SetRootObject(std::move(parsed));
  return true;
}

FString USerializer::ToString() const { return kelvo::json::WritePretty(*RootObject); }

// Do not call this while a scope is open: on closing, the scope would put the cursor back into the
// former document.
void USerializer::SetRootObject(TSharedPtr<FJsonObject> root) {
  // Null is replaced by an empty object because the cursor is dereferenced without a check
  // elsewhere; the constructor and the scopes keep it non-null too.
  RootObject = root ? std::move(root) : std::make_shared<FJsonObject>();
  CurrentObject = RootObject;
}

// Looks only in the cursor's object, with no fallback to its parents or the root.
TSharedPtr<FJsonValue> USerializer::FindField(const FString& key) const { return CurrentObject->TryGetField(key); }

// ---- reads ----

bool USerializer::ReadBool(FString Key, bool& Value) const {
  const TSharedPtr<FJsonValue> v = FindField(Key);
  return v && v->TryGetBool(Value);
}

bool USerializer::ReadInt(FString Key, std::int32_t& Value) const {
  const TSharedPtr<FJsonValue> v = FindField(Key);
  return v && v->TryGetNumber(Value);
}

bool USerializer::ReadFloat(FString Key, float& Value) const {
  const TSharedPtr<FJsonValue> v = FindField(Key);
  return v && v->TryGetNumber(Value);
}

bool USerializer::ReadString(FString Key, FString& Value) const {
  const TSharedPtr<FJsonValue> v = FindField(Key);
  return v && v->TryGetString(Value);
}

bool USerializer::ReadName(FString Key, FName& Value) const {
  FString text;
  if (!ReadString(std::move(Key), text)) return false;
  Value = FName(text);
  return true;
}

bool USerializer::ReadLocalizedString(FString Key, FString& Value) const {
  const TSharedPtr<FJsonValue> v = FindField(Key);
  if (!v) return false;
  // An object is decided by its "en-US" entry alone: when that gives no string the read fails, and
  // no other culture is tried.
  if (const TSharedPtr<FJsonObject> cultures = v->AsObject()) return cultures->TryGetStringField("en-US", Value);
  return v->TryGetString(Value);
}

bool USerializer::ReadColor(FString Key, FLinearColor& Value) const {
  const FJsonArray* items = ReadArray(Key);
  // Checked before any channel is touched, so an array that is too short changes nothing.
  if (!items || items->size() < 3) return false;
  const auto channel = [items](std::size_t i, float& out) {
    if ((*items)[i]) (*items)[i]->TryGetNumber(out);
  };
  channel(0, Value.R);
  channel(1, Value.G);
  channel(2, Value.B);
  // Without this an alpha from before the read would survive: [0.2, 0.4, 0.6] sets A to 1, while
  // [0.2, 0.4, 0.6, 0.5] sets it to 0.5.
  if (items->size() == 3)
    Value.A = 1.0f;
  else
    channel(3, Value.A);
  return true;
}

bool USerializer::ReadVector(FString Key, FVector& Value) const {
  const FJsonArray* items = ReadArray(Key);
  if (!items || items->size() != 3) return false;
  double* const axes[] = {&Value.X, &Value.Y, &Value.Z};
  // An element that is null or does not convert leaves its axis as it was, and the read still
  // returns true.
  for (std::size_t i = 0; i < 3; ++i)
    if ((*items)[i]) (*items)[i]->TryGetNumber(*axes[i]);
  return true;
}

// The optional overloads read into a local and assign only on success, so a failed read neither
// sets an unset optional nor clears a set one. The local's type selects the plain overload.
bool USerializer::ReadBool(const FString& Key, TOptional<bool>& Value) const {
  bool b = false;
  if (!ReadBool(FString(Key), b)) return false;
  Value = b;
  return true;
}

bool USerializer::ReadString(const FString& Key, TOptional<FString>& Value) const {
  FString s;
  if (!ReadString(FString(Key), s)) return false;
  Value = std::move(s);
  return true;
}

bool USerializer::ReadName(const FString& Key, TOptional<FName>& Value) const {
  FName n;
  if (!ReadName(FString(Key), n)) return false;
  Value = std::move(n);
  return true;
}

TSharedPtr<FJsonObject> USerializer::ReadObject(const FString& Key) const {
  const TSharedPtr<FJsonValue> v = FindField(Key);
  return v ? v->AsObject() : nullptr;
}

// Returns a pointer to the elements, not a copy, so the array must stay in place while the caller
// uses it.
const std::vector<TSharedPtr<FJsonValue>>* USerializer::ReadArray(const FString& Key) const {
  const FJsonArray* items = nullptr;
  return CurrentObject->TryGetArrayField(Key, items) ? items : nullptr;
}

// ---- writes ----

void USerializer::WriteBool(FString Key, const bool& Value) { CurrentObject->SetBoolField(Key, Value); }

void USerializer::WriteInt(FString Key, const std::int32_t& Value) { CurrentObject->SetNumberField(Key, Value); }

void USerializer::WriteFloat(FString Key, const float& Value) {
  CurrentObject->SetNumberField(Key, static_cast<double>(Value));
}

void USerializer::WriteString(FString Key, FString Value) { CurrentObject->SetStringField(Key, std::move(Value)); }

void USerializer::WriteName(FString Key, const FName& Value) { CurrentObject->SetStringField(Key, Value.ToString()); }

void USerializer::WriteText(FString Key, const FText& Value) { CurrentObject->SetStringField(Key, Value.ToString()); }

void USerializer::WriteColor(FString Key, const FLinearColor& Value) {
  // Alpha is written even when it is 1, so ReadColor takes it from the array instead of assuming
  // it.
  CurrentObject->SetArrayField(Key, {Number(Value.R), Number(Value.G), Number(Value.B), Number(Value.A)});
}

void USerializer::WriteVector(FString Key, const FVector& Value) {
  CurrentObject->SetArrayField(Key, {Number(Value.X), Number(Value.Y), Number(Value.Z)});
}

void USerializer::WriteNull(const FString& Key) { CurrentObject->SetNullField(Key); }

void USerializer::WriteObject(const FString& Key, TSharedPtr<FJsonObject> Object) {
  if (Object)
    CurrentObject->SetObjectField(Key, std::move(Object));
  else
    CurrentObject->SetNullField(Key);
}

// ---- scopes ----

FSerializerScope::FSerializerScope(const USerializer& serializer, TSharedPtr<FJsonObject> object)
    : Serializer(serializer), SavedObject(serializer.CurrentObject) {
  // With a detached empty object in place of null, reads in the scope find nothing, and the
  // parent's fields are not mistaken for the child's.
  Serializer.CurrentObject = object ? std::move(object) : std::make_shared<FJsonObject>();
}

FSerializerScope::FSerializerScope(USerializer& serializer, const FString& key)
    : Serializer(serializer), SavedObject(serializer.CurrentObject) {
  auto child = std::make_shared<FJsonObject>();
  // Stored in the parent before it is filled. Parent and cursor share the one object, so later
  // writes show up in the document.
  SavedObject->SetObjectField(key, child);
  Serializer.CurrentObject = std::move(child);
}

FSerializerScope::FSerializerScope(FSerializerArrayScope& array)
    : Serializer(array.Serializer), SavedObject(array.Serializer.CurrentObject) {
  auto element = std::make_shared<FJsonObject>();
  // The element joins the array at once and is filled afterwards through the shared pointer, so
  // elements keep the order in which their scopes were opened.
  array.Values.push_back(std::make_shared<FJsonValueObject>(element));
  Serializer.CurrentObject = std::move(element);
}

FSerializerScope::~FSerializerScope() { Serializer.CurrentObject = std::move(SavedObject); }

FSerializerArrayScope::FSerializerArrayScope(USerializer& serializer, FString key)
    : Key(std::move(key)), Serializer(serializer) {}

// The document gets the array only here. Element scopes must be closed by then, or the array would
// be stored inside the last element instead of the object that should hold it.
FSerializerArrayScope::~FSerializerArrayScope() { Serializer.CurrentObject->SetArrayField(Key, std::move(Values)); }
