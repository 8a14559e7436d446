/*
 * Owns the objects of the process in a table of slots and controls their lifetime. Add gives an
 * object its identity and a slot with a fresh serial, and an index-and-serial pair later finds it
 * again only while that same object is there. Destruction has two stages: objects are marked as
 * garbage, then CollectGarbage tells them and frees them. A freed slot is reused, so the serial,
 * not the index, tells its occupants apart. DestroyAll skips the marking and takes everything that
 * is not rooted.
 */
#include "engine/object/Object.h"

#include <algorithm>

UClass* UObject::StaticClass() {
  // Built on first use, which also registers it. The null super ends the walks up the class chain.
  static UClass* cls = [] {
    auto* c = new UClass(
        FName("Object"), nullptr, [] { return std::make_unique<UObject>(); }, "/Script/CoreUObject");
    FClassRegistry::Get().Register(c);
    return c;
  }();
  return cls;
}

KELVO_IMPLEMENT_CLASS(UPackage, "Package", "/Script/CoreUObject")

FString UObject::GetPathName() const {
  if (!OuterPrivate) return NamePrivate.ToString();
  const FString outer = OuterPrivate->GetPathName();
  // Objects directly in a package are separated by ".", deeper ones by ":".
  const bool outerIsPackage = OuterPrivate->IsA(UPackage::StaticClass());
  // A package P holding A, which holds B, gives "P.A:B".
  return outer + (outerIsPackage ? "." : ":") + NamePrivate.ToString();
}

// Starts at the outer, so an object is not inside itself.
bool UObject::IsIn(const UObject* outer) const noexcept {
  for (const UObject* o = OuterPrivate; o; o = o->OuterPrivate)
    if (o == outer) return true;
  return false;
}

void UObject::MarkAsGarbage() {
  // Rooted objects ignore the request.
  if ((Flags & static_cast<std::uint32_t>(EObjectFlags::RootSet)) != 0) return;
  Flags |= static_cast<std::uint32_t>(EObjectFlags::Garbage);
}

bool IsValid(const UObject* object) noexcept {
  // The order matters: the address is looked up before the object is read, so a pointer to freed
  // memory is not dereferenced.
  return object && FUObjectArray::Get().IsAlive(object) && !object->IsGarbage();
}

UPackage* GetTransientPackage() {
  static UPackage* package = [] {
    // Made directly: NewObject would put it inside itself.
    auto* p = static_cast<UPackage*>(FUObjectArray::Get().Add(std::make_unique<UPackage>(), nullptr,
                                                              FName("/Engine/Transient"), UPackage::StaticClass()));
    p->AddToRoot();
    return p;
  }();
  return package;
}

FUObjectArray& FUObjectArray::Get() {
  // Never destroyed: objects still alive at process exit are not freed while
  // other statics they might touch are being torn down. Orderly shut-down
  // calls DestroyAll.
  static FUObjectArray* const array = new FUObjectArray();
  return *array;
}

FName FUObjectArray::MakeUniqueName(const UClass* cls) {
  std::int32_t& counter = NameCounters.FindOrAdd(cls->GetFName());
  return FName(cls->GetName() + "_" + std::to_string(counter++));
}

FName FUObjectArray::MakeUniqueName(const UClass* cls, const FName& baseName, const UObject* outer) {
  const FString base(baseName.IsNone() ? cls->GetName() : FString(baseName.GetPlainName()));
  // The counter is shared by all base names of a class, so suffixes can skip. With the counter at
  // 3, base "Cam" tries Cam_3 and, if the outer already has one, Cam_4.
  std::int32_t& counter = NameCounters.FindOrAdd(cls->GetFName());
  FName candidate;
  do {
    candidate = FName(base + "_" + std::to_string(counter++));
  } while (FindObject(outer, candidate));
  return candidate;
}

UObject* FUObjectArray::Add(std::unique_ptr<UObject> object, UObject* outer, FName name, UClass* cls) {
  UObject* raw = object.get();
  raw->OuterPrivate = outer;
  raw->ClassPrivate = cls;
  raw->NamePrivate = name.IsNone() ? MakeUniqueName(cls) : std::move(name);
  std::int32_t index;
  if (!FreeSlots.empty()) {
    index = FreeSlots.back();
    FreeSlots.pop_back();
  } else {
    index = static_cast<std::int32_t>(Slots.size());
    Slots.emplace_back();
  }
  Slot& slot = Slots[static_cast<std::size_t>(index)];
  slot.Object = std::move(object);
  slot.Serial = NextSerial++;
  raw->IndexPrivate = index;
  LiveIndex[raw] = index;
  ++Live;
  // Called last, when name, outer, class and slot are in place. It may create further objects,
  // which can grow Slots and invalidate the slot reference, so that reference is not used
  // afterwards.
  raw->PostInitProperties();
  return raw;
}

UObject* FUObjectArray::Resolve(std::int32_t index, std::uint32_t serial) const noexcept {
  if (index < 0 || static_cast<std::size_t>(index) >= Slots.size()) return nullptr;
  const Slot& s = Slots[static_cast<std::size_t>(index)];
  // Garbage already resolves to null before it is freed, and a different serial means the slot has
  // a new occupant.
  if (!s.Object || s.Serial != serial || s.Object->IsGarbage()) return nullptr;
  return s.Object.get();
}

std::uint32_t FUObjectArray::SerialOf(const UObject* object) const noexcept {
  if (!object) return 0;
  const auto it = LiveIndex.find(object);
  return it == LiveIndex.end() ? 0 : Slots[static_cast<std::size_t>(it->second)].Serial;
}

bool FUObjectArray::IsAlive(const UObject* object) const noexcept { return object && LiveIndex.contains(object); }

UObject* FUObjectArray::FindObject(const UObject* outer, const FName& name) const {
  for (const Slot& s : Slots)
    if (s.Object && !s.Object->IsGarbage() && s.Object->OuterPrivate == outer && s.Object->NamePrivate == name)
      return s.Object.get();
  return nullptr;
}

void FUObjectArray::Free(std::size_t index) {
  Slot& s = Slots[index];
  // The object is taken out first and destroyed last. Its destructor may add objects, and by then
  // the slot is free and the index and count are correct.
  std::unique_ptr<UObject> dying = std::move(s.Object);
  LiveIndex.erase(dying.get());
  s.Serial = 0;
  FreeSlots.push_back(static_cast<std::int32_t>(index));
  --Live;
  dying.reset();
}

std::size_t FUObjectArray::CollectGarbage() {
  // An object inside a garbage object is garbage too.
  bool changed = true;
  // Repeats until a pass changes nothing, since an inner object can sit in an earlier slot than
  // its outer. If slot 0 holds C inside B and slot 1 holds B inside garbage A, the first pass
  // marks B and the second marks C.
  while (changed) {
    changed = false;
    for (Slot& s : Slots) {
      UObject* o = s.Object.get();
      if (!o || o->IsGarbage() || !o->OuterPrivate) continue;
      if (o->OuterPrivate->IsGarbage()) {
        o->Flags |= static_cast<std::uint32_t>(EObjectFlags::Garbage);
        changed = true;
      }
    }
  }
  // Newest first: an inner object is always newer than its outer, whatever slot
  // it reused, so its destructor still finds the outer alive.
  std::vector<std::pair<std::uint32_t, std::size_t>> dying;
  for (std::size_t i = 0; i < Slots.size(); ++i)
    if (Slots[i].Object && Slots[i].Object->IsGarbage()) dying.emplace_back(Slots[i].Serial, i);
  std::sort(dying.begin(), dying.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // Every dying object hears BeginDestroy before any of them is freed.
  for (const auto& [serial, i] : dying) Slots[i].Object->BeginDestroy();
  std::size_t freed = 0;
  // The list is fixed by now, so objects that become garbage during BeginDestroy wait for the next
  // collection.
  for (const auto& [serial, i] : dying) {
    // BeginDestroy or a destructor may have made a new object in a freed slot.
    if (Slots[i].Object && Slots[i].Serial == serial) {
      Free(i);
      ++freed;
    }
  }
  return freed;
}

void FUObjectArray::DestroyAll() {
  std::vector<std::pair<std::uint32_t, std::size_t>> order;
  // Rooted objects (the transient package) stay for the process.
  for (std::size_t i = 0; i < Slots.size(); ++i)
    if (Slots[i].Object && (Slots[i].Object->Flags & static_cast<std::uint32_t>(EObjectFlags::RootSet)) == 0)
      order.emplace_back(Slots[i].Serial, i);
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // The serial is compared because an earlier BeginDestroy may have freed an object or refilled
  // its slot. Freeing waits for the second loop, so objects can still reach one another here.
  // Objects created meanwhile are not in the list and stay.
  for (const auto& [serial, i] : order)
    if (Slots[i].Object && Slots[i].Serial == serial) Slots[i].Object->BeginDestroy();
  for (const auto& [serial, i] : order)
    if (Slots[i].Object && Slots[i].Serial == serial) Free(i);
}
