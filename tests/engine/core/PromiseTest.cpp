/*
 * Checks Promise from settling to chained handlers and All. A promise starts pending and settles
 * once, by value or by error. Handlers run inside the settling call, or at once when the promise
 * has already settled, so the tests read results on the next line without a loop or a wait. Then
 * and Catch give a new promise that takes its outcome from the handler, and an error passes down
 * the chain until a handler takes it.
 */
#include "engine/core/Promise.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using Engine::Promise;

TEST(PromiseTest, SettlesOnceAndIgnoresLaterSettles) {
  Promise<int> p;
  EXPECT_TRUE(p.IsPending());
  p.Resolve(1);
  p.Resolve(2);
  p.Reject("late");
  ASSERT_TRUE(p.IsResolved());
  EXPECT_EQ(p.GetValue(), 1);

  // The resolver rejects inside the constructor, so q is settled before the next line.
  Promise<int> q([](auto, auto reject) { reject("first"); });
  q.Resolve(5);
  q.Reject("second");
  ASSERT_TRUE(q.IsRejected());
  EXPECT_EQ(q.GetError(), "first");
}

TEST(PromiseTest, ResolverRunsInsideConstructorAndThrowRejects) {
  bool ran = false;
  Promise<int> p([&](auto resolve, auto) {
    ran = true;
    resolve(7);
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(p.IsResolved());

  Promise<int> thrown([](auto, auto) { throw std::runtime_error("boom"); });
  ASSERT_TRUE(thrown.IsRejected());
  EXPECT_EQ(thrown.GetError(), "boom");
}

TEST(PromiseTest, ThenOnSettledRunsAtOnceAndOnPendingRunsAtSettle) {
  std::vector<int> seen;
  // The temporary promise is gone after this line; the handler has run by then.
  Promise<int>::Resolved(3).Done([&](const int& v) { seen.push_back(v); });
  EXPECT_EQ(seen, std::vector<int>({3}));

  Promise<int> later;
  later.Done([&](const int& v) { seen.push_back(v); });
  later.Done([&](const int& v) { seen.push_back(v * 10); });
  EXPECT_EQ(seen.size(), 1u);
  later.Resolve(4);
  EXPECT_EQ(seen, std::vector<int>({3, 4, 40}));
}

TEST(PromiseTest, ChainsValuesPromisesAndPassesErrorsOn) {
  Promise<int> source;
  Promise<std::string> inner;
  // With source at 1 the first step gives 2, the second hands back inner, and the third gets
  // inner's string and adds the mark, giving "done!".
  auto chained = source.Then([](int v) { return v + 1; })
                     .Then([&](int v) {
                       EXPECT_EQ(v, 2);
                       return inner;
                     })
                     .Then([](const std::string& s) { return s + "!"; });
  source.Resolve(1);
  EXPECT_TRUE(chained.IsPending());  // waits for the inner promise
  inner.Resolve("done");
  ASSERT_TRUE(chained.IsResolved());
  EXPECT_EQ(chained.GetValue(), "done!");

  int calls = 0;
  auto failed = Promise<int>::Rejected("bad").Then([&](int v) {
    ++calls;
    return v;
  });
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(failed.IsRejected());
  EXPECT_EQ(failed.GetError(), "bad");

  // The return type is spelled out because a lambda that only throws would be deduced as returning
  // void.
  auto thrownInHandler = Promise<int>::Resolved(1).Then([](int) -> int { throw std::runtime_error("in handler"); });
  ASSERT_TRUE(thrownInHandler.IsRejected());
  EXPECT_EQ(thrownInHandler.GetError(), "in handler");

  auto innerRejected = Promise<int>::Resolved(1).Then([](int) { return Promise<int>::Rejected("inner"); });
  EXPECT_EQ(innerRejected.GetError(), "inner");
}

TEST(PromiseTest, CatchRecoversOrObservesAndThenWithErrorHandler) {
  // The handler's return value turns the rejection into a result: the size of "x" is 1.
  auto recovered = Promise<int>::Rejected("x").Catch([](const std::string& e) { return static_cast<int>(e.size()); });
  ASSERT_TRUE(recovered.IsResolved());
  EXPECT_EQ(recovered.GetValue(), 1);

  std::string observed;
  // This handler returns nothing, so the promise stays rejected with the same error.
  auto still = Promise<int>::Rejected("why").Catch([&](const std::string& e) { observed = e; });
  EXPECT_EQ(observed, "why");
  ASSERT_TRUE(still.IsRejected());
  EXPECT_EQ(still.GetError(), "why");

  auto untouched = Promise<int>::Resolved(9).Catch([](const std::string&) { return 0; });
  EXPECT_EQ(untouched.GetValue(), 9);

  // The error handler answers with a promise, and that promise's 42 becomes the outcome.
  auto both = Promise<int>::Rejected("e").Then([](int v) { return v; }, [](const std::string&) { return Promise<int>::Resolved(42); });
  EXPECT_EQ(both.GetValue(), 42);

  // A handler returning nothing passes the value on.
  int tapped = 0;
  auto tap = Promise<int>::Resolved(5).Then([&](int v) { tapped = v; });
  EXPECT_EQ(tapped, 5);
  EXPECT_EQ(tap.GetValue(), 5);
}

TEST(PromiseTest, AllKeepsOrderRejectsOnFirstErrorAndEmptyResolvesAtOnce) {
  auto empty = Promise<int>::All({});
  ASSERT_TRUE(empty.IsResolved());
  EXPECT_TRUE(empty.GetValue().empty());

  Promise<int> a, b, c;
  // Settled in the order c, a, b, the results still come in the order of the list: 1, 2, 3.
  auto all = Promise<int>::All({a, b, c});
  c.Resolve(3);
  a.Resolve(1);
  EXPECT_TRUE(all.IsPending());
  b.Resolve(2);
  ASSERT_TRUE(all.IsResolved());
  EXPECT_EQ(all.GetValue(), std::vector<int>({1, 2, 3}));

  Promise<int> d, e;
  auto failing = Promise<int>::All({d, e});
  // d is still pending here: one rejection is enough, and d's later one changes nothing.
  e.Reject("e failed");
  ASSERT_TRUE(failing.IsRejected());
  EXPECT_EQ(failing.GetError(), "e failed");
  d.Reject("d failed later");
  EXPECT_EQ(failing.GetError(), "e failed");
}
