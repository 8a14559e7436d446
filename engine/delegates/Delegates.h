#pragma once
// Delegates: single-cast, multicast and dynamic (object + function name).
// A broadcast iterates a copy of the bindings, so a handler may unbind itself
// or others while it runs; bindings to objects that have died are skipped.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/object/WeakObjectPtr.h"

class FDelegateHandle {
 public:
  FDelegateHandle() = default;
  static FDelegateHandle MakeNew() {
    // Workers may bind their own delegates too.
    static std::atomic<std::uint64_t> next{1};
    FDelegateHandle h;
    h.Id = next.fetch_add(1, std::memory_order_relaxed);
    return h;
  }
  bool IsValid() const noexcept { return Id != 0; }
  void Reset() noexcept { Id = 0; }
  std::uint64_t GetId() const noexcept { return Id; }
  friend bool operator==(const FDelegateHandle&, const FDelegateHandle&) = default;

 private:
  std::uint64_t Id = 0;
};

// Single-cast delegate.
template <class Sig>
class TDelegate;

template <class R, class... Args>
class TDelegate<R(Args...)> {
 public:
  TDelegate() = default;
  template <class F>
  static TDelegate CreateLambda(F&& f) {
    TDelegate d;
    d.BindLambda(std::forward<F>(f));
    return d;
  }
  template <class F>
  static TDelegate CreateWeakLambda(const UObject* object, F&& f) {
    TDelegate d;
    d.BindWeakLambda(object, std::forward<F>(f));
    return d;
  }
  template <class T, class M>
  static TDelegate CreateUObject(T* object, M method) {
    TDelegate d;
    d.BindUObject(object, method);
    return d;
  }

  template <class F>
  void BindLambda(F&& f) {
    Fn = std::forward<F>(f);
    Owner.Reset();
    bHasOwner = false;
  }
  template <class T>
  void BindUObject(T* object, R (T::*method)(Args...)) {
    Fn = [object, method](Args... a) -> R { return (object->*method)(std::forward<Args>(a)...); };
    Owner = object;
    bHasOwner = true;
  }
  template <class T>
  void BindUObject(const T* object, R (T::*method)(Args...) const) {
    Fn = [object, method](Args... a) -> R { return (object->*method)(std::forward<Args>(a)...); };
    Owner = object;
    bHasOwner = true;
  }
  template <class F>
  void BindWeakLambda(const UObject* object, F&& f) {
    Fn = std::forward<F>(f);
    Owner = object;
    bHasOwner = true;
  }
  void Unbind() {
    Fn = nullptr;
    Owner.Reset();
    bHasOwner = false;
  }
  bool IsBound() const { return Fn && (!bHasOwner || Owner.IsValid()); }
  // The object the delegate is bound to, while it lives.
  UObject* GetUObject() const { return Owner.Get(); }

  // The caller makes sure it is bound (an unbound delegate throws std::bad_function_call).
  R Execute(Args... a) const { return Fn(std::forward<Args>(a)...); }
  // Returns whether it ran (void delegates only).
  bool ExecuteIfBound(Args... a) const requires std::is_void_v<R> {
    if (!IsBound()) return false;
    Fn(std::forward<Args>(a)...);
    return true;
  }

 private:
  std::function<R(Args...)> Fn;
  TWeakObjectPtr<UObject> Owner;
  bool bHasOwner = false;
};

template <class... Args>
class TMulticastDelegate {
 public:
  template <class F>
  FDelegateHandle AddLambda(F&& f) {
    return AddEntry(std::function<void(Args...)>(std::forward<F>(f)), nullptr, nullptr);
  }
  template <class F>
  FDelegateHandle AddWeakLambda(const UObject* object, F&& f) {
    return AddEntry(std::function<void(Args...)>(std::forward<F>(f)), object, object);
  }
  template <class T>
  FDelegateHandle AddUObject(T* object, void (T::*method)(Args...)) {
    return AddEntry([object, method](Args... a) { (object->*method)(std::forward<Args>(a)...); }, object, object);
  }
  template <class T>
  FDelegateHandle AddUObject(const T* object, void (T::*method)(Args...) const) {
    return AddEntry([object, method](Args... a) { (object->*method)(std::forward<Args>(a)...); }, object, object);
  }
  // A plain C++ object the caller keeps alive until it removes itself.
  template <class T>
  FDelegateHandle AddRaw(T* object, void (T::*method)(Args...)) {
    return AddEntry([object, method](Args... a) { (object->*method)(std::forward<Args>(a)...); }, nullptr, object);
  }

  bool Remove(FDelegateHandle handle) {
    const auto before = Entries.size();
    std::erase_if(Entries, [&](const Entry& e) { return e.Handle == handle; });
    return Entries.size() != before;
  }
  void RemoveAll(const void* owner) {
    std::erase_if(Entries, [&](const Entry& e) { return e.RawOwner == owner; });
  }
  void Clear() { Entries.clear(); }
  bool IsBound() const {
    return std::any_of(Entries.begin(), Entries.end(), [](const Entry& e) { return e.Alive(); });
  }

  void Broadcast(Args... args) const {
    const std::vector<Entry> copy = Entries;
    for (const Entry& e : copy) {
      if (!e.Alive() || !StillBound(e.Handle)) continue;
      e.Fn(args...);
    }
  }

 private:
  struct Entry {
    std::function<void(Args...)> Fn;
    FDelegateHandle Handle;
    TWeakObjectPtr<UObject> Owner;
    bool bHasOwner = false;
    const void* RawOwner = nullptr;
    bool Alive() const { return !bHasOwner || Owner.IsValid(); }
  };
  FDelegateHandle AddEntry(std::function<void(Args...)> fn, const UObject* object, const void* raw) {
    Entry e;
    e.Fn = std::move(fn);
    e.Handle = FDelegateHandle::MakeNew();
    if (object) {
      e.Owner = object;
      e.bHasOwner = true;
    }
    e.RawOwner = raw;
    Entries.push_back(std::move(e));
    return Entries.back().Handle;
  }
  // A handler removed by an earlier handler of the same broadcast is not called.
  bool StillBound(FDelegateHandle h) const {
    return std::any_of(Entries.begin(), Entries.end(), [&](const Entry& e) { return e.Handle == h; });
  }

  std::vector<Entry> Entries;
};

// A binding of a dynamic delegate: an object and the name of one of its
// class's functions with the delegate's signature.
struct FScriptDelegateBinding {
  TWeakObjectPtr<UObject> Object;
  FName FunctionName;
};

template <class... Args>
class TDynamicMulticastDelegate {
 public:
  // Binding a name the object's class has no void(Args...) function for is
  // logged as an error at once, not found silently at each broadcast.
  void AddDynamic(UObject* object, const FName& functionName) {
    if (!::IsValid(object)) return;
    if (!object->GetClass()->template FindFunction<void(UObject*, Args...)>(functionName))
      kelvo::object::LogUnresolvedFunction(object->GetClass(), functionName, "AddDynamic");
    // Bindings of objects that have died are dropped here rather than kept forever.
    std::erase_if(Bindings, [](const FScriptDelegateBinding& b) { return !b.Object.IsValid(); });
    Bindings.push_back({TWeakObjectPtr<UObject>(object), functionName});
  }
  void AddUniqueDynamic(UObject* object, const FName& functionName) {
    if (!IsAlreadyBound(object, functionName)) AddDynamic(object, functionName);
  }
  void RemoveDynamic(const UObject* object, const FName& functionName) {
    std::erase_if(Bindings, [&](const FScriptDelegateBinding& b) {
      return b.Object.HasSameObject(object) && b.FunctionName == functionName;
    });
  }
  // Removes the object's dynamic bindings and its native ones (AddUObject, AddWeakLambda).
  void RemoveAll(const UObject* object) {
    std::erase_if(Bindings, [&](const FScriptDelegateBinding& b) { return b.Object.HasSameObject(object); });
    Native.RemoveAll(object);
  }
  bool IsAlreadyBound(const UObject* object, const FName& functionName) const {
    return std::any_of(Bindings.begin(), Bindings.end(), [&](const FScriptDelegateBinding& b) {
      return b.Object.HasSameObject(object) && b.FunctionName == functionName;
    });
  }
  bool IsBound() const {
    return Native.IsBound() || std::any_of(Bindings.begin(), Bindings.end(),
                                           [](const FScriptDelegateBinding& b) { return b.Object.IsValid(); });
  }
  void Clear() {
    Bindings.clear();
    Native.Clear();
  }

  // Native handlers, for code that is not content.
  template <class F>
  FDelegateHandle AddLambda(F&& f) {
    return Native.AddLambda(std::forward<F>(f));
  }
  template <class F>
  FDelegateHandle AddWeakLambda(const UObject* object, F&& f) {
    return Native.AddWeakLambda(object, std::forward<F>(f));
  }
  template <class T>
  FDelegateHandle AddUObject(T* object, void (T::*method)(Args...)) {
    return Native.AddUObject(object, method);
  }
  bool Remove(FDelegateHandle h) { return Native.Remove(h); }

  void Broadcast(Args... args) const {
    const std::vector<FScriptDelegateBinding> copy = Bindings;
    for (const FScriptDelegateBinding& b : copy) {
      UObject* target = b.Object.Get();
      if (!target || !StillBound(b)) continue;
      target->CallFunctionByName<void(Args...)>(b.FunctionName, args...);
    }
    Native.Broadcast(args...);
  }

 private:
  bool StillBound(const FScriptDelegateBinding& b) const {
    return std::any_of(Bindings.begin(), Bindings.end(), [&](const FScriptDelegateBinding& x) {
      return x.Object == b.Object && x.FunctionName == b.FunctionName;
    });
  }
  std::vector<FScriptDelegateBinding> Bindings;
  TMulticastDelegate<Args...> Native;
};

// Single-cast dynamic delegate.
template <class Sig>
class TDynamicDelegate;

template <class R, class... Args>
class TDynamicDelegate<R(Args...)> {
 public:
  void BindUFunction(UObject* object, const FName& functionName) {
    if (::IsValid(object) && !object->GetClass()->template FindFunction<R(UObject*, Args...)>(functionName))
      kelvo::object::LogUnresolvedFunction(object->GetClass(), functionName, "BindUFunction");
    Binding = {TWeakObjectPtr<UObject>(object), functionName};
  }
  void Unbind() { Binding = {}; }
  bool IsBound() const { return Binding.Object.IsValid(); }
  // Runs the bound function; false when nothing is bound or the function is absent.
  bool ExecuteIfBound(Args... args) const requires std::is_void_v<R> {
    UObject* target = Binding.Object.Get();
    return target && target->CallFunctionByName<void(Args...)>(Binding.FunctionName, args...);
  }

 private:
  FScriptDelegateBinding Binding;
};
