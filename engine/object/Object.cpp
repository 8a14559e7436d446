#include "engine/object/Object.h"

#include <algorithm>

namespace {

// Set on an object once a collection has taken it into its list of the dying.
constexpr std::uint32_t DyingFlag = 1u << 31;
constexpr std::uint32_t GarbageFlag = static_cast<std::uint32_t>(EObjectFlags::Garbage);
constexpr std::uint32_t RootSetFlag = static_cast<std::uint32_t>(EObjectFlags::RootSet);

}  // namespace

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
  if ((Flags & (RootSetFlag | GarbageFlag)) != 0) return;
  Flags |= GarbageFlag;
  FUObjectArray::Get().NoteGarbage(*this);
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

void FUObjectArray::NoteGarbage(const UObject& object) {
  // An object made outside the array has no slot to free.
  if (object.IndexPrivate < 0 || static_cast<std::size_t>(object.IndexPrivate) >= Slots.size()) return;
  const Slot& slot = Slots[static_cast<std::size_t>(object.IndexPrivate)];
  if (slot.Object.get() == &object) Pending.push_back({object.IndexPrivate, slot.Serial});
}

void FUObjectArray::LinkToOuter(std::int32_t index, std::int32_t outer) {
  Slot& slot = Slots[static_cast<std::size_t>(index)];
  Slot& parent = Slots[static_cast<std::size_t>(outer)];
  slot.Outer = outer;
  slot.PrevSibling = -1;
  slot.NextSibling = parent.FirstInner;
  if (parent.FirstInner >= 0) Slots[static_cast<std::size_t>(parent.FirstInner)].PrevSibling = index;
  parent.FirstInner = index;
}

void FUObjectArray::UnlinkFromOuter(std::int32_t index) {
  Slot& slot = Slots[static_cast<std::size_t>(index)];
  if (slot.Outer < 0) return;
  if (slot.PrevSibling >= 0) {
    Slots[static_cast<std::size_t>(slot.PrevSibling)].NextSibling = slot.NextSibling;
  } else {
    Slots[static_cast<std::size_t>(slot.Outer)].FirstInner = slot.NextSibling;
  }
  if (slot.NextSibling >= 0) Slots[static_cast<std::size_t>(slot.NextSibling)].PrevSibling = slot.PrevSibling;
  slot.Outer = slot.PrevSibling = slot.NextSibling = -1;
}

std::size_t FUObjectArray::NameKey(const UObject* outer, const FName& name) noexcept {
  const std::size_t h = std::hash<const UObject*>()(outer);
  return std::hash<FName>()(name) ^ (h + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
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
  if (const auto parent = LiveIndex.find(outer); outer && parent != LiveIndex.end()) LinkToOuter(index, parent->second);
  ByName.emplace(NameKey(outer, raw->NamePrivate), index);
  ++Live;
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
  UObject* found = nullptr;
  std::int32_t foundIndex = -1;
  const auto [first, last] = ByName.equal_range(NameKey(outer, name));
  for (auto it = first; it != last; ++it) {
    UObject* o = Slots[static_cast<std::size_t>(it->second)].Object.get();
    if (!o || o->IsGarbage() || o->OuterPrivate != outer || !(o->NamePrivate == name)) continue;
    if (!found || it->second < foundIndex) {
      found = o;
      foundIndex = it->second;
    }
  }
  return found;
}

void FUObjectArray::Free(std::size_t index) {
  const auto self = static_cast<std::int32_t>(index);
  UnlinkFromOuter(self);
  // Inner objects still here (made while their outer was dying) lose their
  // outer: they are garbage too, for the next collection.
  while (Slots[index].FirstInner >= 0) {
    const std::int32_t inner = Slots[index].FirstInner;
    UnlinkFromOuter(inner);
    if (UObject* orphan = Slots[static_cast<std::size_t>(inner)].Object.get()) orphan->MarkAsGarbage();
  }
  Slot& s = Slots[index];
  const auto [first, last] = ByName.equal_range(NameKey(s.Object->OuterPrivate, s.Object->NamePrivate));
  for (auto it = first; it != last; ++it) {
    if (it->second == self) {
      ByName.erase(it);
      break;
    }
  }
  std::unique_ptr<UObject> dying = std::move(s.Object);
  LiveIndex.erase(dying.get());
  s.Serial = 0;
  FreeSlots.push_back(static_cast<std::int32_t>(index));
  --Live;
  dying.reset();
}

std::size_t FUObjectArray::CollectGarbage() {
  if (Pending.empty()) return 0;
  // Objects marked from here on (by BeginDestroy or a destructor) wait for the next collection.
  std::vector<std::int32_t> walk;
  walk.reserve(Pending.size());
  for (const PendingGarbage& p : Pending) {
    const Slot& s = Slots[static_cast<std::size_t>(p.Index)];
    if (s.Object && s.Serial == p.Serial) walk.push_back(p.Index);
  }
  Pending.clear();
  // An object inside a garbage object is garbage too.
  std::vector<std::pair<std::uint32_t, std::size_t>> dying;
  while (!walk.empty()) {
    const auto i = static_cast<std::size_t>(walk.back());
    walk.pop_back();
    UObject* o = Slots[i].Object.get();
    if ((o->Flags & DyingFlag) != 0) continue;
    o->Flags |= DyingFlag | GarbageFlag;
    dying.emplace_back(Slots[i].Serial, i);
    for (std::int32_t inner = Slots[i].FirstInner; inner >= 0;
         inner = Slots[static_cast<std::size_t>(inner)].NextSibling)
      walk.push_back(inner);
  }
  // Newest first: an inner object is always newer than its outer, whatever slot
  // it reused, so its destructor still finds the outer alive.
  std::sort(dying.begin(), dying.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // Every dying object hears BeginDestroy before any of them is freed.
  for (const auto& [serial, i] : dying) Slots[i].Object->BeginDestroy();
  std::size_t freed = 0;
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
