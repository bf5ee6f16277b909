// The frame loop's own cost per behaviour, against the floor of one plain virtual call per
// object; routines resuming every frame or on a timer; and the churn of templates
// instantiated and destroyed every frame, with the live heap measured before and after.
//
// Read "per_behaviour" of BM_FrameOfEmptyUpdates beside "per_call" of
// BM_PlainVirtualCalls: the loop walks the behaviours whose class has its own Update (here
// all of them; FixedUpdate and LateUpdate are left empty, so those passes walk nothing) and
// calls each with a handle and state check, where the plain loop makes the bare call.
// "heap_growth_bytes" of the churn benchmarks is the live heap after the last frame minus the live
// heap after the warm-up frames; it should stay near zero however many frames run.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace cr {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Seconds per object and iteration (printed with an SI prefix: "2.5n" is 2.5 ns).
benchmark::Counter PerObject(size_t objects, const benchmark::State& state) {
  return benchmark::Counter(static_cast<double>(objects) * static_cast<double>(state.iterations()),
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

class Empty : public Behaviour {
 public:
  void Update() override {}
};

// The floor: the same number of objects, each one virtual call a frame.
struct PlainBase {
  virtual ~PlainBase() = default;
  virtual void Update() = 0;
};
struct PlainEmpty : PlainBase {
  void Update() override {}
};

void BM_PlainVirtualCalls(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::vector<std::unique_ptr<PlainBase>> objects;
  for (size_t i = 0; i < n; ++i) objects.push_back(std::make_unique<PlainEmpty>());
  for (auto _ : state) {
    for (auto& o : objects) {
      PlainBase* p = o.get();
      benchmark::DoNotOptimize(p);  // keeps the call virtual
      p->Update();
    }
    benchmark::ClobberMemory();
  }
  state.counters["per_call"] = PerObject(n, state);
}
BENCHMARK(BM_PlainVirtualCalls)->Arg(10000);

// The same calls on objects laid out like behaviours: each the size of a behaviour, with
// a node's worth of other allocations between them, so the loop walks as much memory as
// the frame loop does. The gap between this and BM_PlainVirtualCalls is the memory cost
// of objects that are spread out, not the engine's work.
struct SpreadEmpty : PlainBase {
  void Update() override {}
  char payload[112] = {};
};
void BM_PlainVirtualCallsSpread(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::vector<std::unique_ptr<PlainBase>> objects;
  std::vector<std::unique_ptr<char[]>> between;
  for (size_t i = 0; i < n; ++i) {
    between.push_back(std::make_unique<char[]>(240));
    between.push_back(std::make_unique<char[]>(72));
    objects.push_back(std::make_unique<SpreadEmpty>());
  }
  for (auto _ : state) {
    for (auto& o : objects) {
      PlainBase* p = o.get();
      benchmark::DoNotOptimize(p);
      p->Update();
    }
    benchmark::ClobberMemory();
  }
  state.counters["per_call"] = PerObject(n, state);
}
BENCHMARK(BM_PlainVirtualCallsSpread)->Arg(10000);

// One frame of the loop, 10 000 behaviours that do nothing in Update. `fixed` picks the
// physics step: the default 0.02 s (FixedUpdate runs in 5 of 6 frames at 60 frames a
// second) or a step so long that no physics step runs.
void FrameOfEmptyUpdates(benchmark::State& state, double fixedStep) {
  const auto n = static_cast<int>(state.range(0));
  Engine engine(EngineOptions{.fixedDeltaTime = fixedStep});
  for (int i = 0; i < n; ++i) engine.CreateNode("b").AddComponent<Empty>();
  engine.RunFrame(kFrame);  // Start of every behaviour
  for (auto _ : state) engine.RunFrame(kFrame);
  state.counters["behaviours"] = static_cast<double>(engine.behaviourCount());
  state.counters["per_behaviour"] = PerObject(n, state);
}
void BM_FrameOfEmptyUpdates(benchmark::State& state) { FrameOfEmptyUpdates(state, 0.02); }
void BM_FrameOfEmptyUpdatesNoPhysicsStep(benchmark::State& state) {
  FrameOfEmptyUpdates(state, 1e9);
}
BENCHMARK(BM_FrameOfEmptyUpdates)->Arg(10000);
BENCHMARK(BM_FrameOfEmptyUpdatesNoPhysicsStep)->Arg(10000);

// Routines: one per behaviour, resuming every frame, or waiting 0.1 s of game time in turn.
class EveryFrame : public Behaviour {
 public:
  void Start() override { StartRoutine(Loop()); }
  Routine Loop() {
    for (;;) co_await NextFrame();
  }
};
class Timer : public Behaviour {
 public:
  void Start() override { StartRoutine(Loop()); }
  Routine Loop() {
    for (;;) co_await WaitForSeconds(0.1f);
  }
};

template <class T>
void BM_FrameOfRoutines(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  Engine engine;
  for (int i = 0; i < n; ++i) engine.CreateNode("r").AddComponent<T>();
  engine.RunFrame(kFrame);
  for (auto _ : state) engine.RunFrame(kFrame);
  state.counters["routines"] = n;
}
BENCHMARK_TEMPLATE(BM_FrameOfRoutines, EveryFrame)->Arg(1000)->Arg(10000);
BENCHMARK_TEMPLATE(BM_FrameOfRoutines, Timer)->Arg(1000)->Arg(10000);

// Live heap bytes: blocks handed out from the arenas plus large blocks that malloc mapped
// on their own (mmap), which the arena count leaves out.
size_t LiveHeapBytes() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Creating and destroying `n` template clones (a root with a behaviour and a child) every
// frame: each frame destroys the clones of the frame before and makes new ones.
class Spin : public Behaviour {
 public:
  void Update() override { transform().Rotate({0, 1, 0}); }
};

void BM_InstantiateDestroyChurn(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  Engine engine;
  const Template coin{"Coin", [](Node& root) {
                        root.SetTag("Coin");
                        root.AddComponent<Spin>();
                        root.CreateChild("Sparkle").AddComponent<Empty>();
                      }};
  std::vector<Node*> live;
  auto frame = [&] {
    for (Node* node : live) engine.Destroy(*node);
    live.clear();
    for (int i = 0; i < n; ++i) {
      live.push_back(
          &engine.Instantiate(coin, Vec3{float(i % 32), 0, float(i / 32)}, Quat{1, 0, 0, 0}));
    }
    engine.RunFrame(kFrame);
  };
  for (int i = 0; i < 50; ++i) frame();  // warm-up: lists and pools at their working size
  const size_t before = LiveHeapBytes();
  for (auto _ : state) frame();
  const size_t after = LiveHeapBytes();
  state.counters["nodes_per_frame"] = n;
  state.counters["live_nodes"] = static_cast<double>(engine.nodeCount());
  state.counters["heap_growth_bytes"] = static_cast<double>(after) - static_cast<double>(before);
}
BENCHMARK(BM_InstantiateDestroyChurn)->Arg(1000)->Unit(benchmark::kMicrosecond);
// A fixed 10 000 frames of 1 000 clones each; CR_BENCH_LONG=1 adds the 100 000-frame run
// (several minutes).
BENCHMARK(BM_InstantiateDestroyChurn)->Arg(1000)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cr

int main(int argc, char** argv) {
  cr::ConfigureLog({.level = cr::LogLevel::Warning});
  if (const char* longRun = std::getenv("CR_BENCH_LONG"); longRun && *longRun == '1') {
    benchmark::RegisterBenchmark("BM_InstantiateDestroyChurn/1000/frames:100000",
                                 cr::BM_InstantiateDestroyChurn)
        ->Arg(1000)
        ->Iterations(100000)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
