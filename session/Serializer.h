#pragma once
// USerializer wraps one JSON document and a cursor into it. Every persistent
// record reads and writes its fields through it; the scopes below move the
// cursor into child objects and array elements and back.

#include <cstdint>
#include <vector>

#include "engine/core/Map.h"
#include "engine/core/Math.h"
#include "engine/core/Name.h"
#include "engine/core/String.h"
#include "engine/json/JsonValue.h"
#include "engine/object/Object.h"

class USerializer : public UObject {
  KELVO_CLASS(USerializer, UObject)

 public:
  USerializer();

  static void RegisterFunctions(UClass& cls);

  // Loading replaces the document and puts the cursor at the new root; on
  // failure (unreadable file, text that is not a JSON object) nothing changes.
  bool LoadFromFile(const FString& path);
  bool LoadFromString(const FString& text);
  // The whole document from the root, wherever the cursor is.
  FString ToString() const;
  // The object becomes the document and the cursor; null starts an empty document.
  void SetRootObject(TSharedPtr<FJsonObject> root);

  const TSharedPtr<FJsonObject>& GetRootObject() const noexcept { return RootObject; }
  const TSharedPtr<FJsonObject>& GetCurrentObject() const noexcept { return CurrentObject; }

  // Reads of the object under the cursor. Each returns false and leaves the
  // output unchanged when the key is missing or its value does not convert.
  bool ReadBool(FString Key, bool& Value) const;
  bool ReadInt(FString Key, std::int32_t& Value) const;
  bool ReadFloat(FString Key, float& Value) const;
  bool ReadString(FString Key, FString& Value) const;
  bool ReadName(FString Key, FName& Value) const;
  // A plain string, or an object of strings by culture read at "en-US".
  bool ReadLocalizedString(FString Key, FString& Value) const;
  // [R, G, B] (A becomes 1) or [R, G, B, A, ...]; a channel that is no number stays.
  bool ReadColor(FString Key, FLinearColor& Value) const;
  // Exactly [X, Y, Z].
  bool ReadVector(FString Key, FVector& Value) const;

  // The same reads into optionals, for the record readers.
  bool ReadBool(const FString& Key, TOptional<bool>& Value) const;
  bool ReadString(const FString& Key, TOptional<FString>& Value) const;
  bool ReadName(const FString& Key, TOptional<FName>& Value) const;
  // The child object, or null when the field is missing or no object.
  TSharedPtr<FJsonObject> ReadObject(const FString& Key) const;
  // The elements, or null when the field is missing or no array.
  const std::vector<TSharedPtr<FJsonValue>>* ReadArray(const FString& Key) const;

  // Writes into the object under the cursor; an existing key (in any case) is
  // replaced where it stands, a new one goes last.
  void WriteBool(FString Key, const bool& Value);
  void WriteInt(FString Key, const std::int32_t& Value);
  void WriteFloat(FString Key, const float& Value);
  void WriteString(FString Key, FString Value);
  void WriteName(FString Key, const FName& Value);
  void WriteText(FString Key, const FText& Value);
  void WriteColor(FString Key, const FLinearColor& Value);
  void WriteVector(FString Key, const FVector& Value);

  void WriteNull(const FString& Key);
  // Stores the object itself (not a copy); null writes JSON null.
  void WriteObject(const FString& Key, TSharedPtr<FJsonObject> Object);

 private:
  friend class FSerializerScope;
  friend class FSerializerArrayScope;

  TSharedPtr<FJsonValue> FindField(const FString& key) const;

  TSharedPtr<FJsonObject> RootObject;
  // The cursor is not part of the document: readers of a const serializer move it too.
  mutable TSharedPtr<FJsonObject> CurrentObject;
};

class FSerializerArrayScope;

// Makes an object current for its lifetime and then restores the one that was.
class FSerializerScope {
 public:
  // On an existing object (null gives a detached empty object); readers use it
  // on a const serializer.
  FSerializerScope(const USerializer& serializer, TSharedPtr<FJsonObject> object);
  // On a new empty object stored under `key` in the current object.
  FSerializerScope(USerializer& serializer, const FString& key);
  // On a new empty object appended to an open array.
  explicit FSerializerScope(FSerializerArrayScope& array);
  ~FSerializerScope();

  FSerializerScope(const FSerializerScope&) = delete;
  FSerializerScope& operator=(const FSerializerScope&) = delete;

 private:
  const USerializer& Serializer;
  TSharedPtr<FJsonObject> SavedObject;
};

// Gathers the elements of an array; on closing it stores them under its key in
// the object that is current then (an empty array when nothing was added).
class FSerializerArrayScope {
 public:
  FSerializerArrayScope(USerializer& serializer, FString key);
  ~FSerializerArrayScope();

  FSerializerArrayScope(const FSerializerArrayScope&) = delete;
  FSerializerArrayScope& operator=(const FSerializerArrayScope&) = delete;

 private:
  friend class FSerializerScope;

  FString Key;
  USerializer& Serializer;
  std::vector<TSharedPtr<FJsonValue>> Values;
};
