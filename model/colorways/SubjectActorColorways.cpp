// The subject actor's colourway operations and its colourway file.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Paths.h"
#include "engine/object/WeakObjectPtr.h"
#include "model/SubjectActor.h"
#include "model/colorways/Colorway.h"
#include "model/colorways/ColorwayFile.h"
#include "session/Serializer.h"

void ASubjectActor::RegisterColorwayFunctions(UClass& Class) {
  Class.AddMemberFunction("FindColorway", &ASubjectActor::FindColorway);
  Class.AddMemberFunction("DuplicateColorway", &ASubjectActor::DuplicateColorway);
  Class.AddMemberFunction("RenameColorway", &ASubjectActor::RenameColorway);
  Class.AddMemberFunction("DeleteColorway", &ASubjectActor::DeleteColorway);
  Class.AddMemberFunction("SetCurrentColorway", &ASubjectActor::SetCurrentColorway);
  Class.AddMemberFunction("GetColorways", &ASubjectActor::GetColorways);
  Class.AddMemberFunction("GetCurrentColorway", &ASubjectActor::GetCurrentColorway);
}

// Skips null entries, ignores case and returns the first match in list order.
UColorway* ASubjectActor::FindColorway(FString Name) const {
  for (UColorway* Colorway : Colorways)
    if (Colorway && kelvo::str::EqualsIgnoreCase(Colorway->Name, Name)) return Colorway;
  return nullptr;
}

UColorway* ASubjectActor::DuplicateColorway(const UColorway* SourceColorway) {
  auto* Colorway = NewObject<UColorway>(this);
  // Not listed yet, so the rename gives it the first free name of the series.
  RenameColorway(Colorway, "Colorway");
  if (SourceColorway) Colorway->CopyFrom(SourceColorway);
  Colorways.push_back(Colorway);
  // RenameColorway has already saved once, but before the new colourway was listed; this save is
  // the one that puts it in the file.
  SaveColorways();
  return Colorway;
}

void ASubjectActor::RenameColorway(UColorway* Colorway, FString Name) {
  // "Embedded" mirrors the model file; it keeps its name.
  if (!Colorway || Colorway->bReadOnly) return;
  // The colourway itself is left out of the check, so it can keep its name or change only its
  // case.
  const auto Taken = [this, Colorway](const FString& Candidate) {
    return std::any_of(Colorways.begin(), Colorways.end(), [&](const UColorway* Other) {
      return Other && Other != Colorway && kelvo::str::EqualsIgnoreCase(Other->Name, Candidate);
    });
  };
  FString Candidate = Name;
  // The plain name is tried first and then numbers from 2: with "Colorway" and "colorway 2" taken,
  // the result is "Colorway 3".
  for (int32 Counter = 2; Taken(Candidate); ++Counter) Candidate = Name + " " + std::to_string(Counter);
  Colorway->Name = std::move(Candidate);
  SaveColorways();
}

void ASubjectActor::DeleteColorway(UColorway* Colorway) {
  // "Embedded" is what every stored colourway is read on top of.
  if (!Colorway || Colorway->bReadOnly) return;
  // Erased before a successor is picked, so that front() cannot return the deleted colourway. When
  // the list is left empty, the current one becomes null and listeners are told so.
  std::erase(Colorways, Colorway);
  if (Colorway == CurrentColorway) {
    CurrentColorway = Colorways.empty() ? nullptr : Colorways.front();
    if (CurrentColorway) CurrentColorway->Apply(this);
    OnColorwayChanged.Broadcast(CurrentColorway);
  }
  SaveColorways();
}

void ASubjectActor::SetCurrentColorway(UColorway* Colorway, bool bSave) {
  if (Colorway == CurrentColorway) return;
  // Only a listed colourway can become current. Null is let through and clears the current one
  // without applying anything.
  if (Colorway && std::find(Colorways.begin(), Colorways.end(), Colorway) == Colorways.end()) return;
  CurrentColorway = Colorway;
  // Applied before the broadcast, so listeners run after the switch.
  if (CurrentColorway) CurrentColorway->Apply(this);
  OnColorwayChanged.Broadcast(CurrentColorway);
  if (bSave) SaveColorways();
}

FString ASubjectActor::GetColorwayFileName() const {
  return ModelFileName.empty() ? FString() : kelvo::colorways::GetColorwayFilePath(ModelFileName);
}

bool ASubjectActor::LoadColorways() {
  UColorway* Embedded = FindColorway("Embedded");
  // Stored colourways start as copies of "Embedded", so that one must already be in the list.
  if (!Embedded || ModelFileName.empty()) return false;
  TStrongObjectPtr<USerializer> Serializer(NewObject<USerializer>(GetTransientPackage()));
  if (!kelvo::colorways::ReadColorwayFile(*Serializer.Get(), GetColorwayFileName())) return false;

  if (const std::vector<TSharedPtr<FJsonValue>>* Stored = Serializer->ReadArray("Colorways")) {
    const std::size_t Count = std::min(Stored->size(), kelvo::colorways::MaxStoredColorways);
    for (std::size_t i = 0; i < Count; ++i) {
      const TSharedPtr<FJsonValue>& Element = (*Stored)[i];
      FSerializerScope Scope(*Serializer.Get(), Element ? Element->AsObject() : nullptr);
      auto* Colorway = NewObject<UColorway>(this);
      // The copy comes first so that the stored values land on top of it.
      Colorway->CopyFrom(Embedded);
      Colorway->Load(Serializer.Get());
      Colorways.push_back(Colorway);
    }
  }

  FString CurrentName;
  if (Serializer->ReadString("CurrentColorway", CurrentName)) {
    // A name that matches no colourway leaves the current one as it is. The switch is made here
    // directly and, unlike the default path of an edit, writes no file.
    UColorway* Stored = FindColorway(CurrentName);
    if (Stored && Stored != CurrentColorway) {
      CurrentColorway = Stored;
      CurrentColorway->Apply(this);
      OnColorwayChanged.Broadcast(CurrentColorway);
    }
  }
  return true;
}

bool ASubjectActor::SaveColorways() {
  if (ModelFileName.empty()) return false;
  TStrongObjectPtr<USerializer> Serializer(NewObject<USerializer>(GetTransientPackage()));
  {
    // The inner block ends the array scope before "CurrentColorway" is written, which puts that
    // key beside the array and not inside it.
    FSerializerArrayScope Stored(*Serializer.Get(), "Colorways");
    for (const UColorway* Colorway : Colorways) {
      // Read-only colourways are left out, since LoadColorways expects "Embedded" to exist
      // already. Its name can still be written below as the current one.
      if (!Colorway || Colorway->bReadOnly) continue;
      FSerializerScope Element(Stored);
      Colorway->Save(Serializer.Get());
    }
  }
  if (CurrentColorway) Serializer->WriteString("CurrentColorway", CurrentColorway->Name);

  const FString Path = GetColorwayFileName();
  if (!kelvo::colorways::WriteColorwayFile(*Serializer.Get(), Path)) return false;
  // Reached only after the file was written, and handed the full path. The outcome of the upload
  // does not affect the return value.
  if (bRunningCloudMachine)
    CallFunctionByName<void(FString)>("UploadColorways", FPaths::ConvertRelativePathToFull(Path));
  return true;
}
