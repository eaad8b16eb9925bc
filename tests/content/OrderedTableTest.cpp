// OrderedTable: file order, replacement in place and lookups, at any size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/paths/OrderedTable.h"
#include "engine/core/Format.h"

namespace {

// Sizes 7, 8 and 9 sit around a power of two, and only the sizes above 1000 reserve room first, so
// growth is covered as well.
TEST(OrderedTable, KeepsTheOrderOfFirstAdditionAndReplacesInPlace) {
  for (int n : {1, 7, 8, 9, 1000, 100000}) {
    SCOPED_TRACE(n);
    OrderedTable<int> table;
    if (n > 1000) table.reserve(static_cast<size_t>(n));
    // 7919 shares no factor with the sizes used, so the keys are n distinct names in scrambled
    // order. For n = 7 the numbers run 0, 2, 4, 6, 1, 3, 5, which a sorted table would not
    // reproduce.
    auto key = [n](int i) { return "game" + Engine::Format::Int((i * 7919) % n); };
    for (int i = 0; i < n; ++i) table.Set(key(i), i);
    for (int i = 0; i < n; i += 2) table.Set(key(i), -i);  // replaced where they stand
    ASSERT_EQ(table.size(), static_cast<size_t>(n));
    int i = 0;
    for (const auto& [k, v] : table) {
      ASSERT_EQ(k, key(i));
      ASSERT_EQ(v, i % 2 == 0 ? -i : i);
      ++i;
    }
    for (int j = 0; j < n; ++j) ASSERT_NE(table.Find(key(j)), nullptr);
    EXPECT_EQ(table.Find("game" + Engine::Format::Int(n)), nullptr);
    EXPECT_FALSE(table.Contains(""));

    // The copy must keep its n entries after the source is emptied and refilled.
    const OrderedTable<int> copy = table;
    EXPECT_EQ(*copy.Find(key(n - 1)), (n - 1) % 2 == 0 ? -(n - 1) : n - 1);
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.Find(key(0)), nullptr);
    table.Set("again", 1);
    EXPECT_EQ(*table.Find("again"), 1);
    EXPECT_EQ(copy.size(), static_cast<size_t>(n));
  }
}

}  // namespace
