#pragma once
// A table that keeps its entries in the order they were added (the order of
// the file they were read from) and finds them by key in constant time.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

template <class V>
class OrderedTable {
 public:
  using Entry = std::pair<std::string, V>;

  // Adds the entry at the end, or replaces the value in place when the key is there.
  void Set(const std::string& key, V value) {
    auto [it, added] = mIndex.emplace(key, mEntries.size());
    if (added) mEntries.emplace_back(key, std::move(value));
    else mEntries[it->second].second = std::move(value);
  }
  V* Find(const std::string& key) {
    auto it = mIndex.find(key);
    return it == mIndex.end() ? nullptr : &mEntries[it->second].second;
  }
  const V* Find(const std::string& key) const {
    auto it = mIndex.find(key);
    return it == mIndex.end() ? nullptr : &mEntries[it->second].second;
  }
  bool Contains(const std::string& key) const { return mIndex.count(key) != 0; }
  size_t size() const { return mEntries.size(); }
  bool empty() const { return mEntries.empty(); }
  void clear() {
    mEntries.clear();
    mIndex.clear();
  }

  typename std::vector<Entry>::const_iterator begin() const { return mEntries.begin(); }
  typename std::vector<Entry>::const_iterator end() const { return mEntries.end(); }

 private:
  std::vector<Entry> mEntries;
  std::unordered_map<std::string, size_t> mIndex;
};
