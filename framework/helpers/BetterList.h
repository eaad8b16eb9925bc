#pragma once
// A growable list over a plain array whose arrays are recycled through a pool
// shared by all lists of one element type, so lists that grow, shrink and are
// released reuse arrays instead of allocating new ones. Main thread only.
#include <algorithm>
#include <functional>
#include <iterator>
#include <list>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/PerRun.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace TGFramework {

// The small growable array that holds the pool's entries sorted by length.
template <class T>
class BufferPoolNodeList {
 public:
  void Add(T item) {
    EnsureCapacity();
    buffer.push_back(std::move(item));
  }

  // Any index outside 0..Count()-1 appends.
  void Insert(int index, T item) {
    EnsureCapacity();
    if (index >= 0 && index < Count()) {
      buffer.insert(buffer.begin() + index, std::move(item));
    } else {
      buffer.push_back(std::move(item));
    }
  }

  int Count() const { return static_cast<int>(buffer.size()); }
  T& operator[](int index) { return buffer.at(static_cast<size_t>(index)); }
  auto begin() { return buffer.begin(); }
  auto end() { return buffer.end(); }

 private:
  // 4 slots at first, then twice as many.
  void EnsureCapacity() {
    if (buffer.size() < buffer.capacity()) return;
    buffer.reserve(buffer.capacity() == 0 ? 4 : buffer.capacity() * 2);
  }

  std::vector<T> buffer;
};

template <class T>
class BetterList {
 public:
  // The caller's order: greater than 0 when left must come after right.
  using CompareFunc = std::function<int(const T& left, const T& right)>;
  using Storage = std::vector<T>;

  // Walks slots 0..size-1, reading size again at every step, so changes made
  // during the walk are seen.
  template <class List, class Ref>
  class Walker {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = Ref;

    Walker(List* list, int index) : mList(list), mIndex(index) {}
    Ref operator*() const { return (*mList)[mIndex]; }
    Walker& operator++() {
      ++mIndex;
      return *this;
    }
    // Only the end test is meaningful: the walk ends once the index reaches size.
    bool operator!=(const Walker&) const { return mIndex < mList->size(); }
    bool operator==(const Walker& other) const { return !(*this != other); }

   private:
    List* mList;
    int mIndex;
  };
  using iterator = Walker<BetterList, typename Storage::reference>;
  using const_iterator = Walker<const BetterList, typename Storage::const_reference>;

  BetterList() = default;

  // ---- the list's state, read-only from outside: the storage (empty when the
  // list has none; its length is the capacity) and the count in use.
  const Storage& buffer() const { return mBuffer; }
  int size() const { return mSize; }

  // Bounded by the storage length, not by size; std::out_of_range beyond it.
  typename Storage::reference operator[](int index) { return mBuffer[CheckedIndex(index)]; }
  typename Storage::const_reference operator[](int index) const { return mBuffer[CheckedIndex(index)]; }

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, 0); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, 0); }

  void Reserve(int capacity) {
    if (Capacity() < capacity) Grow(capacity);
  }

  // The storage and its contents stay.
  void Clear() { mSize = 0; }

  // The storage goes back to the pool; the list has none afterwards.
  void Release() {
    mSize = 0;
    RecycleBuffer(std::move(mBuffer));
    mBuffer = Storage();
  }

  void Add(T item) {
    if (mSize >= Capacity()) Grow(1);
    mBuffer[static_cast<size_t>(mSize++)] = std::move(item);
  }

  // An index outside 0..size-1 appends.
  void Insert(int index, T item) {
    if (mSize >= Capacity()) Grow(1);
    if (index >= 0 && index < mSize) {
      std::move_backward(Slot(index), Slot(mSize), Slot(mSize + 1));
      mBuffer[static_cast<size_t>(index)] = std::move(item);
      ++mSize;
    } else {
      mBuffer[static_cast<size_t>(mSize++)] = std::move(item);
    }
  }

  bool AddRange(std::span<const T> collection, int rangeCount) {
    return InsertRange(mSize, 0, collection, rangeCount);
  }
  bool InsertRange(int index, std::span<const T> collection, int rangeCount) {
    return InsertRange(index, 0, collection, rangeCount);
  }
  // Copies min(rangeCount, what the collection holds from collectionStartIndex)
  // elements in at index. A bad index is logged and changes nothing (false).
  bool InsertRange(int index, int collectionStartIndex, std::span<const T> collection, int rangeCount) {
    if (collection.empty()) return true;
    const int length = static_cast<int>(collection.size());
    if (index < 0 || index > mSize || collectionStartIndex < 0 || collectionStartIndex > length) {
      Engine::Log::Error("BetterList.InsertRange: index " + Engine::Format::Int(index) + " or start " +
                         Engine::Format::Int(collectionStartIndex) + " out of range (size " +
                         Engine::Format::Int(mSize) + ", collection " + Engine::Format::Int(length) + ")");
      return false;
    }
    const int count = std::min(length - collectionStartIndex, rangeCount);
    if (count <= 0) return true;
    if (Capacity() < mSize + count) Grow(mSize + count);
    if (index < mSize) std::move_backward(Slot(index), Slot(mSize), Slot(mSize + count));
    std::copy_n(collection.begin() + collectionStartIndex, count, Slot(index));
    mSize += count;
    return true;
  }

  bool Contains(const T& item) const { return IndexOf(item) >= 0; }

  int IndexOf(const T& item) const {
    for (int i = 0; i < mSize; ++i) {
      if (mBuffer[static_cast<size_t>(i)] == item) return i;
    }
    return -1;
  }

  bool Remove(const T& item) {
    const int index = IndexOf(item);
    if (index < 0) return false;
    RemoveAt(index);
    return true;
  }

  // Ignores an index outside 0..size-1; clears the freed last slot.
  void RemoveAt(int index) {
    if (index < 0 || index >= mSize) return;
    --mSize;
    std::move(Slot(index + 1), Slot(mSize + 1), Slot(index));
    mBuffer[static_cast<size_t>(mSize)] = T();
  }

  // The last element, its slot cleared; the empty value for an empty list.
  T Pop() {
    if (mSize <= 0) return T();
    --mSize;
    T item = std::move(mBuffer[static_cast<size_t>(mSize)]);
    mBuffer[static_cast<size_t>(mSize)] = T();
    return item;
  }

  // A copy of the elements in use. Never the storage itself: that goes back to
  // the pool on Release and would then be shared with another list.
  std::vector<T> ToArray() const { return std::vector<T>(mBuffer.begin(), mBuffer.begin() + mSize); }

  // Stable exchange sort in passes; equal elements keep their order.
  void Sort(const CompareFunc& comparer) {
    if (!comparer) return;
    int start = 0;
    const int max = mSize - 1;
    bool changed = true;
    while (changed) {
      changed = false;
      for (int i = start; i < max; ++i) {
        if (comparer(mBuffer[static_cast<size_t>(i)], mBuffer[static_cast<size_t>(i + 1)]) > 0) {
          std::iter_swap(Slot(i), Slot(i + 1));
          changed = true;
        } else if (!changed) {
          // Everything before here is in order: the next pass starts here.
          start = i == 0 ? 0 : i - 1;
        }
      }
    }
  }

  // ---- the pool of this element type
  struct BufferPoolNode {
    int bufferLength = 0;
    int lastUsedFrame = 0;
    std::list<Storage> bufferPool;
  };

  struct PoolNodeCompare {
    int operator()(const BufferPoolNode& x, const BufferPoolNode& y) const { return x.bufferLength - y.bufferLength; }
  };

  // Frames a non-power-of-two entry may go unused before its arrays are dropped.
  static constexpr int collectCondition = 12000;

 private:
  int Capacity() const { return static_cast<int>(mBuffer.size()); }
  auto Slot(int index) { return mBuffer.begin() + index; }

  size_t CheckedIndex(int index) const {
    if (index < 0 || index >= Capacity()) {
      throw std::out_of_range("BetterList index " + Engine::Format::Int(index) + " outside storage of " +
                              Engine::Format::Int(Capacity()));
    }
    return static_cast<size_t>(index);
  }

  static int CurrentFrame() { return Engine::Runtime::Exists() ? Engine::Time::frameCount() : 0; }

  // Grows to at least min: a spare pooled array when one is long enough, else
  // a new one of double length (32 at least).
  void Grow(int min) {
    const int capacity = Capacity();
    const int minLength = std::max(min, capacity == 0 ? 32 : std::max(capacity + 1, 32));
    int desiredLength = capacity == 0 ? 32 : std::max(capacity * 2, 32);
    if (desiredLength < min) desiredLength = (std::max(32, min) / 32 * 32) * 2;
    Pool& pool = ThePool();
    BufferPoolNode& node = GetCachedBufferPoolNode(minLength, desiredLength, false);
    Storage next;
    if (!node.bufferPool.empty()) {
      next = std::move(node.bufferPool.front());
      // The emptied cell is kept for the next array put back.
      pool._invalidNode.splice(pool._invalidNode.end(), node.bufferPool, node.bufferPool.begin());
    } else {
      next = Storage(static_cast<size_t>(desiredLength));
    }
    std::move(mBuffer.begin(), mBuffer.begin() + std::min(mSize, static_cast<int>(next.size())), next.begin());
    RecycleBuffer(std::move(mBuffer));
    mBuffer = std::move(next);
  }

  // Arrays are pooled as they are, without clearing.
  static void RecycleBuffer(Storage array) {
    if (array.empty()) return;
    const int length = static_cast<int>(array.size());
    AppendBufferNode(GetCachedBufferPoolNode(length, length, true), std::move(array));
  }

  static void AppendBufferNode(BufferPoolNode& node, Storage array) {
    std::list<Storage>& spare = ThePool()._invalidNode;
    if (spare.empty()) {
      node.bufferPool.push_back(std::move(array));
    } else {
      node.bufferPool.splice(node.bufferPool.end(), spare, std::prev(spare.end()));
      node.bufferPool.back() = std::move(array);
    }
  }

  static BufferPoolNode CreateNewNode(int length) {
    BufferPoolNode node;
    node.bufferLength = length;
    node.lastUsedFrame = CurrentFrame();
    return node;
  }

  static bool IsPowerOfTwo(int n) { return (n & (n - 1)) == 0; }

  // Position of the first entry not shorter than length.
  static int FindPosition(int length) {
    Pool& pool = ThePool();
    pool.cachedSerchNode.bufferLength = length;
    int low = 0;
    int high = pool._bufferMap.Count();
    while (low < high) {
      const int mid = low + (high - low) / 2;
      if (pool.poolCompare(pool._bufferMap[mid], pool.cachedSerchNode) < 0) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    return low;
  }

  static bool IsAt(int position, int length) {
    BufferPoolNodeList<BufferPoolNode>& map = ThePool()._bufferMap;
    return position < map.Count() && map[position].bufferLength == length;
  }

  static BufferPoolNode& Used(int position) {
    BufferPoolNode& node = ThePool()._bufferMap[position];
    node.lastUsedFrame = CurrentFrame();
    return node;
  }

  static BufferPoolNode& GetCachedBufferPoolNode(int minLength, int desiredLength, bool strict) {
    CleanOldBuffer();
    BufferPoolNodeList<BufferPoolNode>& map = ThePool()._bufferMap;
    if (map.Count() > 0) {
      const int found = FindPosition(minLength);
      if (strict) {
        if (IsAt(found, minLength)) return Used(found);
      } else {
        for (int i = found; i < map.Count(); ++i) {
          if (!map[i].bufferPool.empty()) return Used(i);
        }
      }
    }
    const int position = FindPosition(desiredLength);
    if (IsAt(position, desiredLength)) return Used(position);
    map.Insert(position, CreateNewNode(desiredLength));
    return Used(position);
  }

  // One entry per frame at most; power-of-two lengths stay pooled for the run.
  static void CleanOldBuffer() {
    Pool& pool = ThePool();
    const int frame = CurrentFrame();
    if (pool._bufferMap.Count() == 0 || frame == pool.lastCleanFrame) return;
    pool.lastCleanFrame = frame;
    if (pool.collectIndex >= pool._bufferMap.Count()) pool.collectIndex = 0;
    BufferPoolNode& node = pool._bufferMap[pool.collectIndex++];
    if (IsPowerOfTwo(node.bufferLength)) return;
    if (frame - node.lastUsedFrame >= collectCondition) {
      node.bufferPool.clear();
      node.lastUsedFrame = frame;
    }
  }

  Storage mBuffer;
  int mSize = 0;

  // The shared state of this element type's lists, made on first use so that
  // lists built during static start-up find it ready; its frame marks count the
  // frames of one run, so it starts empty with each run.
  struct Pool {
    int collectIndex = 0;
    int lastCleanFrame = 0;
    BufferPoolNode cachedSerchNode;
    PoolNodeCompare poolCompare;
    // Emptied cells, reused when an array is put back.
    std::list<Storage> _invalidNode;
    BufferPoolNodeList<BufferPoolNode> _bufferMap;
  };
  static Pool& ThePool() {
    static Engine::PerRun<Pool> pool;
    return pool;
  }
};

}  // namespace TGFramework
