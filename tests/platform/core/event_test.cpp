/*
 * Exercises an event that calls its handlers with the raised arguments. Member functions are
 * matched on removal by target and function, and lambdas by a key the caller picks. The cases go
 * from plain removal, through a handler that removes itself during a raise, to adds from several
 * threads while the main thread raises.
 */
#include "platform/core/event.h"

#include <gtest/gtest.h>

#include <thread>

namespace cr {
namespace {

struct Counter {
  int hits = 0;
  void Hit(int n) { hits += n; }
  void Other(int n) { hits -= n; }
};

int g_free = 0;
void FreeHit(int n) { g_free += n; }

TEST(Event, HandlersCompareByTargetAndFunction) {
  Event<int> e;
  Counter a, b;
  e.Add<&Counter::Hit>(&a);
  e.Add<&Counter::Hit>(&b);
  e.Add<&Counter::Other>(&a);
  EXPECT_TRUE(e.Remove<&Counter::Hit>(&a));
  EXPECT_FALSE(e.Remove<&Counter::Hit>(&a));
  e.Invoke(2);
  // Hit on a is gone but Other is still subscribed, so raising 2 subtracts 2.
  EXPECT_EQ(a.hits, -2);
  EXPECT_EQ(b.hits, 2);
}

TEST(Event, FreeFunctionsAndKeyedCallables) {
  Event<int> e;
  g_free = 0;
  int seen = 0;
  int key = 0;
  e += Event<int>::Handler::Bind<&FreeHit>();
  e += Event<int>::Handler::FromCallable(&key, [&](int n) { seen += n; });
  e(3);
  EXPECT_EQ(g_free, 3);
  EXPECT_EQ(seen, 3);
  // The key alone identifies a keyed handler, so a null callable is enough to remove it.
  e -= Event<int>::Handler::FromCallable(&key, nullptr);
  e -= Event<int>::Handler::Bind<&FreeHit>();
  EXPECT_TRUE(e.Empty());
}

TEST(Event, RemovingDuringRaiseAffectsTheNextRaiseOnly) {
  Event<> e;
  int calls = 0;
  int key = 0;
  e.Add(Event<>::Handler::FromCallable(&key, [&] {
    ++calls;
    e.RemoveTarget(&key);
  }));
  e.Add(Event<>::Handler::FromCallable(&calls, [&] { ++calls; }));
  e.Invoke();
  e.Invoke();
  // The first raise runs both handlers (2), the second just the remaining one (3).
  EXPECT_EQ(calls, 3);
}

TEST(Event, SubscribingFromManyThreadsLosesNoHandler) {
  Event<int> e;
  std::vector<Counter> counters(64);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 8; ++i) e.Add<&Counter::Hit>(&counters[t * 8 + i]);
    });
  }
  // Raising 0 races with the adds yet leaves the hit counts unchanged.
  for (int i = 0; i < 100; ++i) e.Invoke(0);
  for (auto& th : threads) th.join();
  EXPECT_EQ(e.Count(), 64u);
  // Every handler still calls its target, also those added after a lost swap.
  for (auto& c : counters) c.hits = 0;
  e.Invoke(1);
  for (auto& c : counters) EXPECT_EQ(c.hits, 1);
}

}  // namespace
}  // namespace cr
