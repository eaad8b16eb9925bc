/*
 * Checks a growable list whose backing arrays are pooled per element type. Storage is taken on
 * first use, replaced by a longer array as the list grows, and given back by growth or Release for
 * another list to pick up with its old contents. Many tests therefore look at slots beyond size(),
 * where leftovers show which array was reused. The rest cover insertion, removal, walking and
 * sorting, and the cleaner that drops stale arrays from the pool as frames pass. Pool checks need
 * an element type no other test uses, or arrays left by one test would change the lengths seen in
 * another.
 */
#include "framework/helpers/BetterList.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestEngine.h"

namespace {

using TGFramework::BetterList;

// Each test that depends on the pool's contents uses an element type of its
// own, so the shared pool starts empty for it.
template <int Tag>
struct Cell {
  // Starts at zero, so a nonzero value in a slot not yet written shows that the array was used
  // before.
  int value = 0;
  bool operator==(const Cell&) const = default;
};

// Goes through the list's own iteration, so it sees the elements in use and not the spare slots
// that buffer() includes.
template <class T>
std::vector<T> Elements(const BetterList<T>& list) {
  std::vector<T> out;
  for (const T& item : list) out.push_back(item);
  return out;
}

// Adds one item at a time, so even a single item brings a 32-slot array, while an empty list
// brings none.
template <class T>
BetterList<T> ListOf(std::initializer_list<T> items) {
  BetterList<T> list;
  for (const T& item : items) list.Add(item);
  return list;
}

class BetterListTest : public ArboTest::TestEngine {};

TEST_F(BetterListTest, GrowsTo32ThenDoublesAndReserveRoundsUp) {
  BetterList<Cell<1>> filled;
  EXPECT_TRUE(filled.buffer().empty());
  filled.Add({1});
  EXPECT_EQ(filled.buffer().size(), 32u);
  for (int i = 2; i <= 32; ++i) filled.Add({i});
  EXPECT_EQ(filled.buffer().size(), 32u);
  // The 33rd item no longer fits in 32 slots, so the storage doubles to 64 and the items move
  // across in order.
  filled.Add({33});
  EXPECT_EQ(filled.buffer().size(), 64u);
  ASSERT_EQ(filled.size(), 33);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(filled[i].value, i + 1);

  BetterList<Cell<2>> reserved;
  reserved.Reserve(100);
  // Reserving 100 gives 192 slots, neither the exact request nor a power of two; the cleaner test
  // below relies on this length.
  EXPECT_EQ(reserved.buffer().size(), 192u);
  EXPECT_EQ(reserved.size(), 0);
  reserved.Reserve(150);  // already long enough
  EXPECT_EQ(reserved.buffer().size(), 192u);
}

TEST_F(BetterListTest, ReleasedStorageIsReusedBySmallestFittingSpare) {
  using T = Cell<3>;
  BetterList<T> first;
  for (int i = 0; i < 40; ++i) first.Add({i});  // 64 now; the 32 went to the pool
  const T* storage64 = first.buffer().data();
  first.Release();
  EXPECT_TRUE(first.buffer().empty());
  EXPECT_EQ(first.size(), 0);

  // The smallest spare from 32 up: the 32 given back while growing.
  BetterList<T> second;
  second.Add({100});
  EXPECT_EQ(second.buffer().size(), 32u);
  // Needing more than 32 takes the spare 64, contents as they were left.
  BetterList<T> third;
  third.Reserve(33);
  EXPECT_EQ(third.buffer().data(), storage64);
  EXPECT_EQ(third.size(), 0);
  // Size is 0, yet slot 39 can be read because indexing is bounded by the storage. It still holds
  // the 39 written through the first list, since pooling does not clear arrays.
  EXPECT_EQ(third[39].value, 39);
}

TEST_F(BetterListTest, ToArrayHandsOutACopyThatPoolReuseCannotChange) {
  using T = Cell<4>;
  BetterList<T> list = ListOf<T>({{1}, {2}, {3}});
  std::vector<T> array = list.ToArray();
  ASSERT_EQ(array, (std::vector<T>{{1}, {2}, {3}}));
  // Different addresses show that the array is no view of the list's storage.
  EXPECT_NE(array.data(), list.buffer().data());

  // The storage goes back to the pool and is written by another list.
  list.Release();
  BetterList<T> other;
  // These writes land in the slots that held 1, 2 and 3 if the released array is picked up again;
  // the copy must not show -9.
  for (int i = 0; i < 3; ++i) other.Add({-9});
  EXPECT_EQ(array, (std::vector<T>{{1}, {2}, {3}}));

  EXPECT_TRUE(BetterList<T>().ToArray().empty());
  // The storage remains after Clear, so the empty result must come from the size and not from the
  // buffer.
  other.Clear();
  EXPECT_TRUE(other.ToArray().empty());
}

TEST_F(BetterListTest, InsertAppendsOutsideTheUsedRangeAndShiftsInside) {
  BetterList<int> list = ListOf({1, 2, 3});
  // An index below zero, equal to size or beyond it appends, which gives 1 2 3 4 5 6. Inserting 0
  // at 0 and then 9 at 2 shifts the later items up by one.
  list.Insert(-1, 4);
  list.Insert(list.size(), 5);
  list.Insert(99, 6);
  list.Insert(0, 0);
  list.Insert(2, 9);
  EXPECT_EQ(Elements(list), (std::vector<int>{0, 1, 9, 2, 3, 4, 5, 6}));

  BetterList<int> empty;
  empty.Insert(3, 7);  // no storage yet: grows, then appends
  EXPECT_EQ(Elements(empty), (std::vector<int>{7}));
}

TEST_F(BetterListTest, RemovalClearsTheFreedSlotAndIgnoresBadIndices) {
  BetterList<std::string> list = ListOf<std::string>({"a", "b", "c", "d"});
  list.RemoveAt(-1);
  list.RemoveAt(4);
  EXPECT_EQ(list.size(), 4);
  list.RemoveAt(1);
  EXPECT_EQ(Elements(list), (std::vector<std::string>{"a", "c", "d"}));
  // Removing "b" moves "c" and "d" down and resets slot 3, so no stale second "d" stays behind
  // there.
  EXPECT_EQ(list[3], "");  // the freed last slot
  EXPECT_TRUE(list.Remove("d"));
  EXPECT_FALSE(list.Remove("zz"));
  EXPECT_EQ(list.Pop(), "c");
  EXPECT_EQ(list[1], "");
  EXPECT_EQ(list.Pop(), "a");
  // Popping an empty list returns a default value and leaves the size at 0 instead of going
  // negative.
  EXPECT_EQ(list.Pop(), "");
  EXPECT_EQ(list.size(), 0);
  BetterList<std::string> none;
  EXPECT_EQ(none.Pop(), "");
  none.RemoveAt(0);
}

TEST_F(BetterListTest, SearchesSeeOnlyTheUsedElements) {
  BetterList<int> none;
  EXPECT_EQ(none.IndexOf(0), -1);
  EXPECT_FALSE(none.Contains(0));

  BetterList<int> list = ListOf({5, 6, 5});
  EXPECT_EQ(list.IndexOf(5), 0);
  EXPECT_EQ(list.IndexOf(6), 1);
  list.Clear();  // storage and contents stay, but nothing is in use
  // The 6 is still in slot 1, so the failed searches below show that they stop at size and not at
  // the end of the storage.
  EXPECT_EQ(list[1], 6);
  EXPECT_EQ(list.IndexOf(6), -1);
  EXPECT_FALSE(list.Contains(5));
  EXPECT_TRUE(Elements(list).empty());
}

TEST_F(BetterListTest, IndexerIsBoundedByTheStorageNotBySize) {
  BetterList<int> list = ListOf({1});
  // One Add brought 32 slots, so 31 is the last valid index and 32 throws. Writing there does not
  // change the size.
  list[31] = 8;  // beyond size, inside the storage
  EXPECT_EQ(list[31], 8);
  EXPECT_EQ(list.size(), 1);
  EXPECT_THROW(list[32], std::out_of_range);
  EXPECT_THROW(list[-1], std::out_of_range);
  EXPECT_THROW(BetterList<int>()[0], std::out_of_range);
}

TEST_F(BetterListTest, WalkReadsSizeAtEachStep) {
  BetterList<int> list = ListOf({1, 2, 3});
  std::vector<int> seen;
  for (int item : list) {
    seen.push_back(item);
    // The 4 lands at index 3. Handling 3 at index 2 removes it again, so the next step finds size
    // 3 and the walk ends.
    if (item == 1) list.Add(4);
    if (item == 3) list.RemoveAt(list.size() - 1);  // the 4 is dropped before it is reached
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));

  seen.clear();
  for (int item : list) {
    seen.push_back(item);
    if (item < 5) list.Add(item + 3);  // growth moves the storage mid-walk
    // Runs while handling the 1 and takes the list from 4 to 44 items, past the 32 slots. The walk
    // has to go on by position, as a pointer into the old array would be stale; item is a copy and
    // is not affected.
    for (int i = 0; item == 1 && i < 40; ++i) list.Add(100);
  }
  // Three items at the start, forty 100s, then 4, 5 and 6 added for 1, 2 and 3, and finally 7 for
  // the added 4: 47 in all, each visited once.
  EXPECT_EQ(list.size(), 3 + 40 + 3 + 1);
  EXPECT_EQ(seen.size(), static_cast<size_t>(list.size()));
}

TEST_F(BetterListTest, InsertRangeCopiesAndRefusesBadIndices) {
  const std::vector<int> source{10, 11, 12, 13};
  struct Case {
    const char* name;
    std::vector<int> start;
    // index is the place in the list, from the first source item to copy, count the most to copy.
    // In "end", from 1 with count 9 is cut to the three items left: 11, 12 and 13.
    int index, from, count;
    bool ok;
    std::vector<int> expected;
  };
  const std::vector<Case> cases{
      {"middle", {1, 2, 3}, 1, 0, 2, true, {1, 10, 11, 2, 3}},
      {"end", {1, 2}, 2, 1, 9, true, {1, 2, 11, 12, 13}},
      {"front of empty", {}, 0, 2, 2, true, {12, 13}},
      {"count zero", {1}, 0, 0, 0, true, {1}},
      {"negative count", {1}, 0, 0, -3, true, {1}},
      {"start at the collection's end", {1}, 1, 4, 2, true, {1}},
      {"index past size", {1, 2}, 3, 0, 1, false, {1, 2}},
      {"negative index", {1, 2}, -1, 0, 1, false, {1, 2}},
      {"start past the collection", {1, 2}, 0, 5, 1, false, {1, 2}},
      {"negative start", {1, 2}, 0, -1, 1, false, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BetterList<int> list;
    for (int v : c.start) list.Add(v);
    // Cleared for each case, so an entry from an earlier refusal cannot satisfy the log check
    // below.
    ClearLog();
    EXPECT_EQ(list.InsertRange(c.index, c.from, source, c.count), c.ok);
    EXPECT_EQ(Elements(list), c.expected);
    // A refusal is logged and leaves the list as it was; a count of zero or less is accepted
    // quietly.
    EXPECT_EQ(LogContains("BetterList.InsertRange"), !c.ok);
  }

  BetterList<int> list = ListOf({1});
  EXPECT_TRUE(list.InsertRange(0, {}, 3));  // no collection: nothing
  EXPECT_TRUE(list.AddRange(source, 3));
  // Without a from argument copying starts at the source's first item, so a second 10 goes in at
  // index 1.
  EXPECT_TRUE(list.InsertRange(1, source, 1));
  EXPECT_EQ(Elements(list), (std::vector<int>{1, 10, 10, 11, 12}));
  std::vector<int> many(70, 5);
  list.AddRange(many, 70);  // grows straight to fit size + count
  EXPECT_EQ(list.size(), 75);
  EXPECT_GE(list.buffer().size(), 75u);
}

TEST_F(BetterListTest, SortIsStableAndOrdersByTheComparer) {
  using Item = std::pair<int, int>;  // key, original position
  // Compares keys alone, so the stored positions reveal whether items with equal keys kept their
  // order. The keys are small, so the subtraction cannot overflow.
  auto byKey = [](const Item& l, const Item& r) { return l.first - r.first; };
  const std::vector<std::vector<int>> keys{
      {3, 1, 2}, {}, {7}, {1, 2, 3, 4}, {4, 3, 2, 1}, {2, 2, 1, 1, 3, 3, 1}, {5, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5},
  };
  for (const auto& k : keys) {
    BetterList<Item> list;
    std::vector<Item> expected;
    for (int i = 0; i < static_cast<int>(k.size()); ++i) {
      list.Add({k[static_cast<size_t>(i)], i});
      expected.push_back({k[static_cast<size_t>(i)], i});
    }
    std::stable_sort(expected.begin(), expected.end(), [](const Item& l, const Item& r) { return l.first < r.first; });
    list.Sort(byKey);
    EXPECT_EQ(list.ToArray(), expected);
  }

  BetterList<int> same = ListOf({3, 1, 2});
  // A comparer that calls all items equal must leave the order alone, and so must a null one.
  same.Sort([](int, int) { return 0; });
  EXPECT_EQ(Elements(same), (std::vector<int>{3, 1, 2}));
  same.Sort(nullptr);
  EXPECT_EQ(Elements(same), (std::vector<int>{3, 1, 2}));
}

struct CleanCase {
  const char* name;
  int frames;       // frames stepped after the array went back to the pool
  bool kept;        // whether the next lookup still finds it
};

// Marks a pooled array, lets frames pass and looks whether the next list gets the marker back. T
// must be new to the pool for each call. step is passed in because stepping frames belongs to the
// fixture, which this free function cannot reach.
template <class T>
void CheckCleaner(const CleanCase& c, int grownTo, std::function<void(int)> step) {
  SCOPED_TRACE(c.name);
  BetterList<T> list;
  list.Reserve(grownTo);
  ASSERT_EQ(list.buffer().size(), static_cast<size_t>(grownTo == 100 ? 192 : 64));
  // Slot 50 lies inside both lengths used, 64 and 192, and beyond size 0, so Reserve alone makes
  // it writable.
  list[50].value = 777;  // arrays are pooled without clearing: a marker
  list.Release();
  step(c.frames);
  BetterList<T> next;
  next.Reserve(grownTo);
  // A newly made array has 0 here, so finding 777 means the old one was still pooled.
  EXPECT_EQ(next[50].value == 777, c.kept);
}

TEST_F(BetterListTest, CleanerDropsOnlyStaleNonPowerOfTwoArrays) {
  // The first two cases sit on either side of the limit: 11999 frames keep the 192-slot array,
  // 12000 lose it.
  auto step = [this](int frames) { Step(frames); };
  // 192 is no power of two: dropped once 12000 frames passed without a lookup.
  CheckCleaner<Cell<10>>({"192 after 11999 frames", 11999, true}, 100, step);
  CheckCleaner<Cell<11>>({"192 after 12000 frames", 12000, false}, 100, step);
  // 64 stays pooled for the run.
  CheckCleaner<Cell<12>>({"64 after 13000 frames", 13000, true}, 40, step);
}

TEST_F(BetterListTest, ListsWorkWithoutARuntime) {
  // With the runtime gone there are no frames to count, yet taking, releasing and retaking storage
  // must still work. After Release the list restarts at size 0, so only "z" is left.
  mRuntime.reset();
  BetterList<std::string> list = ListOf<std::string>({"x", "y"});
  list.Release();
  list.Add("z");
  EXPECT_EQ(Elements(list), (std::vector<std::string>{"z"}));
}

}  // namespace
