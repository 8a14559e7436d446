#pragma once
// TMap: the engine's map. Iteration follows insertion order, and keys of text
// (FString, FName) compare without regard to case, so "Rig" and "RIG" are one
// key whose first spelling is kept. Most maps hold a handful of pairs (a
// material's parameters, say) and are copied often: up to LinearLimit pairs
// a lookup walks the pairs and no hash index is kept.

#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Name.h"
#include "engine/core/String.h"

template <class K>
struct TMapKeyFuncs {
  using Hash = std::hash<K>;
  using Equal = std::equal_to<K>;
};

template <>
struct TMapKeyFuncs<FString> {
  using Hash = kelvo::str::FCaseInsensitiveHash;
  using Equal = kelvo::str::FCaseInsensitiveEqual;
};

template <class T>
using TOptional = std::optional<T>;

template <class K, class V>
class TMap {
 public:
  using Pair = std::pair<K, V>;
  using iterator = typename std::vector<Pair>::iterator;
  using const_iterator = typename std::vector<Pair>::const_iterator;

  TMap() = default;
  TMap(std::initializer_list<Pair> init) {
    for (const auto& p : init) Add(p.first, p.second);
  }

  std::size_t Num() const noexcept { return Pairs.size(); }
  bool IsEmpty() const noexcept { return Pairs.empty(); }
  void Empty() noexcept {
    Pairs.clear();
    Index.clear();
  }

  static constexpr std::size_t LinearLimit = 8;

  // Adds or replaces; a replaced key keeps its place and first spelling.
  V& Add(const K& key, V value) {
    if (const std::size_t at = IndexOf(key); at != Missing) {
      Pairs[at].second = std::move(value);
      return Pairs[at].second;
    }
    Pairs.emplace_back(key, std::move(value));
    if (Pairs.size() > LinearLimit) {
      if (Index.empty()) {
        Reindex();
      } else {
        Index.emplace(key, Pairs.size() - 1);
      }
    }
    return Pairs.back().second;
  }

  V& FindOrAdd(const K& key) {
    if (V* v = Find(key)) return *v;
    return Add(key, V{});
  }

  V* Find(const K& key) {
    const std::size_t at = IndexOf(key);
    return at == Missing ? nullptr : &Pairs[at].second;
  }
  const V* Find(const K& key) const {
    const std::size_t at = IndexOf(key);
    return at == Missing ? nullptr : &Pairs[at].second;
  }
  // The stored spelling of a key equal to `key`, or null.
  const K* FindKey(const K& key) const {
    const std::size_t at = IndexOf(key);
    return at == Missing ? nullptr : &Pairs[at].first;
  }
  bool Contains(const K& key) const { return IndexOf(key) != Missing; }

  V FindRef(const K& key) const {
    const V* v = Find(key);
    return v ? *v : V{};
  }

  // Removes the key; returns how many pairs were removed (0 or 1).
  std::size_t Remove(const K& key) {
    const std::size_t at = IndexOf(key);
    if (at == Missing) return 0;
    Pairs.erase(Pairs.begin() + static_cast<std::ptrdiff_t>(at));
    Reindex();
    return 1;
  }

  std::vector<K> GetKeys() const {
    std::vector<K> keys;
    keys.reserve(Pairs.size());
    for (const auto& p : Pairs) keys.push_back(p.first);
    return keys;
  }

  iterator begin() noexcept { return Pairs.begin(); }
  iterator end() noexcept { return Pairs.end(); }
  const_iterator begin() const noexcept { return Pairs.begin(); }
  const_iterator end() const noexcept { return Pairs.end(); }

 private:
  static constexpr std::size_t Missing = ~std::size_t(0);

  std::size_t IndexOf(const K& key) const {
    if (Index.empty()) {
      const typename TMapKeyFuncs<K>::Equal Equal;
      for (std::size_t i = 0; i < Pairs.size(); ++i)
        if (Equal(Pairs[i].first, key)) return i;
      return Missing;
    }
    const auto it = Index.find(key);
    return it == Index.end() ? Missing : it->second;
  }
  // The index exists exactly when there are more than LinearLimit pairs.
  void Reindex() {
    Index.clear();
    if (Pairs.size() <= LinearLimit) return;
    Index.reserve(Pairs.size());
    for (std::size_t i = 0; i < Pairs.size(); ++i) Index.emplace(Pairs[i].first, i);
  }

  std::vector<Pair> Pairs;
  std::unordered_map<K, std::size_t, typename TMapKeyFuncs<K>::Hash, typename TMapKeyFuncs<K>::Equal> Index;
};

// TSet keeps insertion order with the same key rules.
template <class K>
class TSet {
 public:
  bool Add(const K& key) {
    if (Items.Contains(key)) return false;
    Items.Add(key, true);
    return true;
  }
  bool Contains(const K& key) const { return Items.Contains(key); }
  std::size_t Remove(const K& key) { return Items.Remove(key); }
  std::size_t Num() const noexcept { return Items.Num(); }
  void Empty() noexcept { Items.Empty(); }
  std::vector<K> Array() const { return Items.GetKeys(); }

 private:
  TMap<K, bool> Items;
};
