#pragma once
// A table that keeps its entries in the order they were added (the order of
// the file they were read from) and finds them by key in constant time.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/KeyPositions.h"

template <class V>
class OrderedTable {
 public:
  using Entry = std::pair<std::string, V>;

  // Adds the entry at the end, or replaces the value in place when the key is there.
  void Set(const std::string& key, V value) {
    const size_t hash = Engine::KeyPositions::Hash(key);
    if (const std::optional<size_t> at = mIndex.Find(key, hash, KeyAt())) {
      mEntries[*at].second = std::move(value);
      return;
    }
    mIndex.Add(hash, mEntries.size());
    mEntries.emplace_back(key, std::move(value));
  }
  V* Find(const std::string& key) {
    const std::optional<size_t> at = mIndex.Find(key, Engine::KeyPositions::Hash(key), KeyAt());
    return at ? &mEntries[*at].second : nullptr;
  }
  const V* Find(const std::string& key) const {
    const std::optional<size_t> at = mIndex.Find(key, Engine::KeyPositions::Hash(key), KeyAt());
    return at ? &mEntries[*at].second : nullptr;
  }
  bool Contains(const std::string& key) const { return Find(key) != nullptr; }
  size_t size() const { return mEntries.size(); }
  bool empty() const { return mEntries.empty(); }
  void reserve(size_t n) {
    mEntries.reserve(n);
    mIndex.Reserve(n);
  }
  void clear() {
    mEntries.clear();
    mIndex.clear();
  }

  typename std::vector<Entry>::const_iterator begin() const { return mEntries.begin(); }
  typename std::vector<Entry>::const_iterator end() const { return mEntries.end(); }

 private:
  auto KeyAt() const {
    return [this](size_t position) -> const std::string& { return mEntries[position].first; };
  }

  std::vector<Entry> mEntries;
  Engine::KeyPositions mIndex;
};
