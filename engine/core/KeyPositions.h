#pragma once
// A flat hash index of keys held in a list (an ordered table, a JSON object being read).
#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Positions of keys in a list that holds them, by hash: open addressing over
// (hash, position) slots, at most half of them used. Flat, so that finding a key
// among a hundred thousand costs no walk through nodes.
namespace Engine {

class KeyPositions {
 public:
  static size_t Hash(const std::string& key) { return std::hash<std::string>{}(key); }

  bool empty() const { return mCount == 0; }
  // keyAt(position) gives the key at a position of the list.
  template <class KeyAt>
  std::optional<size_t> Find(const std::string& key, size_t hash, const KeyAt& keyAt) const {
    if (mSlots.empty()) return std::nullopt;
    const size_t mask = mSlots.size() - 1;
    for (size_t i = hash & mask; mSlots[i].position != 0; i = (i + 1) & mask)
      if (mSlots[i].hash == hash && keyAt(mSlots[i].position - 1) == key) return mSlots[i].position - 1;
    return std::nullopt;
  }
  void Add(size_t hash, size_t position) {
    if ((mCount + 1) * 2 > mSlots.size()) Resize(std::max<size_t>(16, mSlots.size() * 2));
    Put({hash, position + 1});
    ++mCount;
  }
  void Reserve(size_t keys) {
    size_t size = 16;
    while (size < keys * 2) size *= 2;
    if (size > mSlots.size()) Resize(size);
  }
  void clear() {
    mSlots.clear();
    mCount = 0;
  }

 private:
  struct Slot {
    size_t hash = 0;
    size_t position = 0;  // the key's position + 1; 0: a free slot
  };
  void Put(Slot slot) {
    const size_t mask = mSlots.size() - 1;
    size_t i = slot.hash & mask;
    while (mSlots[i].position != 0) i = (i + 1) & mask;
    mSlots[i] = slot;
  }
  void Resize(size_t size) {
    std::vector<Slot> old(size);
    old.swap(mSlots);
    for (const Slot& slot : old)
      if (slot.position != 0) Put(slot);
  }

  std::vector<Slot> mSlots;  // a power of two in size
  size_t mCount = 0;
};

}  // namespace Engine
