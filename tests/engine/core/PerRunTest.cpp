/*
 * Checks that a PerRun value behaves like the value it wraps while an Engine::Runtime lives, and
 * is back at its start once the next one exists. Two tests change static members inside an inner
 * block, let that runtime go, build another and compare. The last works on RunResets itself: a
 * PerRun is listed there from its construction to its destruction, and ResetAll puts it back
 * without a new runtime.
 */
#include "engine/core/PerRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

namespace {

struct Held {
  static inline Engine::PerRun<bool> flag{false};
  static inline Engine::PerRun<int> count{3};
  static inline Engine::PerRun<std::string> name{"start"};
  static inline Engine::PerRun<std::map<std::string, int>> cache;
  static inline Engine::PerRun<std::shared_ptr<int>> shared;
  static inline Engine::PerRun<Engine::Ref<Engine::GameObject>> object;
};

TEST(PerRun, AValueActsAsItselfDuringARunAndStartsTheNextRunAtItsStart) {
  {
    Engine::Runtime runtime;
    Held::flag = true;
    Held::count += 4;
    ++Held::count;
    Held::name = "changed";
    Held::name += "!";
    Held::cache["a"] = 1;
    Held::shared = std::make_shared<int>(7);
    Held::object = Engine::GameObject::Create("Kept");
    EXPECT_TRUE(Held::flag);
    // 3 + 4 + 1: the compound assignment and the increment both reach the wrapped value.
    EXPECT_EQ(Held::count, 8);
    EXPECT_EQ(Held::name, "changed!");
    EXPECT_EQ(Held::cache.size(), 1u);
    EXPECT_EQ(*Held::shared, 7);
    EXPECT_TRUE(Held::object);
  }
  Engine::Runtime next;
  EXPECT_FALSE(Held::flag);
  EXPECT_EQ(Held::count, 3);
  EXPECT_EQ(Held::name, "start");
  EXPECT_TRUE(Held::cache.empty());
  EXPECT_EQ(Held::shared.Value(), nullptr);
  EXPECT_FALSE(Held::object);
}

struct Made {
  static inline int madeCount = 0;
  // The maker numbers its results, so a label made again differs from the one before it.
  static inline Engine::PerRun<std::string> label{Engine::MadeBy{}, [] { return "made " + Engine::Format::Int(++madeCount); }};
  static inline Engine::PerRun<std::atomic<int>> shared{4};
};

TEST(PerRun, AMadeValueIsMadeAgainAndAnAtomicStoredAgainAtEachReset) {
  {
    Engine::Runtime runtime;
    // Read once the runtime is up, so that makes during its start do not count; changing the label
    // must not call the maker.
    const int before = Made::madeCount;
    Made::label += "!";
    std::thread worker([] { Made::shared.store(11); });
    worker.join();
    EXPECT_EQ(Made::shared.load(), 11);
    Made::shared = 12;
    EXPECT_EQ(Made::shared, 12);
    EXPECT_EQ(Made::label.back(), '!');
    EXPECT_EQ(Made::madeCount, before);
  }
  Engine::Runtime next;
  EXPECT_EQ(Made::label, "made " + Engine::Format::Int(Made::madeCount));
  EXPECT_EQ(Made::shared.load(), 4);
}

TEST(PerRun, AFunctionLocalValueRegistersOnFirstUseAndLeavesWhenDestroyed) {
  const size_t before = Engine::RunResets::Count();
  {
    // Declared inside the block so that its destructor runs before the last count.
    Engine::PerRun<int> local{5};
    EXPECT_EQ(Engine::RunResets::Count(), before + 1);
    local = 9;
    Engine::RunResets::ResetAll();
    EXPECT_EQ(local, 5);
  }
  EXPECT_EQ(Engine::RunResets::Count(), before);
}

}  // namespace
