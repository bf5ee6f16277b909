// One engine update with every module connected (the engine producing its frames, the
// binding wrapping and delivering them), the depth rendering of one frame, and the
// re-reading of a live skeleton set.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "sim/body/body.h"
#include "tracking/native/native_velkora.h"
#include "tracking/runtime/modules.h"
#include "tracking/runtime/velkora.h"

namespace {

// Every allocation of the program is counted, so a benchmark can report how many happen in
// its timed part.
std::atomic<int64_t> gAllocations{0};

}  // namespace

void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace velkora;

// The runtime in native mode on the simulated engine, stepped, with n people and the six
// modules created as the game's tracking manager creates them; what each benchmark
// subscribes to is its own.
struct Modules {
  explicit Modules(int people) {
    InstallNativeBinding();
    Velkora::Init("Simulator.Mode=stepped\nSimulator.People=" + std::to_string(people) + "\n",
                  Velkora::RELEASE);
    depth = DepthSensor::Create();
    color = ColorSensor::Create();
    users = UserTracker::Create();
    skeletons = SkeletonTracker::Create();
    hands = HandTracker::Create();
    gestures = GestureRecognizer::Create();
  }
  ~Modules() {
    depth.reset();
    color.reset();
    users.reset();
    skeletons.reset();
    hands.reset();
    gestures.reset();
    Velkora::Release();
    Velkora::Reset();
    ResetNativeFactory();
  }
  Modules(const Modules&) = delete;
  Modules& operator=(const Modules&) = delete;

  std::shared_ptr<DepthSensor> depth;
  std::shared_ptr<ColorSensor> color;
  std::shared_ptr<UserTracker> users;
  std::shared_ptr<SkeletonTracker> skeletons;
  std::shared_ptr<HandTracker> hands;
  std::shared_ptr<GestureRecognizer> gestures;
  int64_t sink = 0;
};

// All six modules subscribed.
struct Session : Modules {
  explicit Session(int people) : Modules(people) {
    depth->OnUpdateEvent += DepthSensor::OnUpdate::FromCallable(
        this, [this](const std::shared_ptr<DepthFrame>& f) { sink += f->Rows(); });
    color->OnUpdateEvent += ColorSensor::OnUpdate::FromCallable(
        this, [this](const std::shared_ptr<ColorFrame>& f) { sink += f->Cols(); });
    users->OnUpdateEvent += UserTracker::OnUpdate::FromCallable(
        this, [this](const std::shared_ptr<UserFrame>& f) { sink += f->NumUsers(); });
    skeletons->OnSkeletonUpdateEvent += SkeletonTracker::OnSkeletonUpdate::FromCallable(
        this, [this](const std::shared_ptr<SkeletonData>& s) { sink += s->NumUsers(); });
    hands->OnUpdateEvent += HandTracker::OnUpdate::FromCallable(
        this, [this](const std::shared_ptr<HandTrackerData>& h) { sink += h->NumUsers(); });
    gestures->OnUpdateEvent += GestureRecognizer::OnUpdate::FromCallable(
        this, [this](const std::shared_ptr<UserGesturesStateData>& g) {
          sink += g->NumUsersGesturesStates();
        });
    Velkora::Run();
  }
};

void BM_UpdateAllModules(benchmark::State& state) {
  Session session(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Velkora::Update();
  }
  benchmark::DoNotOptimize(session.sink);
  state.counters["people"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_UpdateAllModules)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);

// The six modules created as the game's tracking manager creates them, with only some of
// them subscribed.
struct Subscribed : Modules {
  Subscribed(int people, bool images) : Modules(people) {
    skeletons->OnSkeletonUpdateEvent += SkeletonTracker::OnSkeletonUpdate::FromCallable(
        this, [this](const std::shared_ptr<SkeletonData>& s) { sink += s->NumUsers(); });
    if (images) {
      depth->OnUpdateEvent += DepthSensor::OnUpdate::FromCallable(
          this, [this](const std::shared_ptr<DepthFrame>& f) { sink += f->Rows(); });
      color->OnUpdateEvent += ColorSensor::OnUpdate::FromCallable(
          this, [this](const std::shared_ptr<ColorFrame>& f) { sink += f->Cols(); });
      users->OnUpdateEvent += UserTracker::OnUpdate::FromCallable(
          this, [this](const std::shared_ptr<UserFrame>& f) { sink += f->NumUsers(); });
    }
    Velkora::Run();
  }
};

// One update of the stepped engine (a frame each) on the calling thread, as the game pumps
// it: one person with only the skeleton subscribed (goal 0.2 ms), and two people with depth,
// labels and colour at 640 x 480 (goal 1 ms, 3 % of the 30 Hz period). "frames" counts what
// arrived, so that a benchmark that delivers nothing shows it.
void EngineUpdate(benchmark::State& state, int people, bool images) {
  Subscribed session(people, images);
  for (int i = 0; i < 15; ++i) Velkora::Update();  // the people walk in
  const int64_t before = session.sink;
  for (auto _ : state) Velkora::Update();
  if (session.sink == before) state.SkipWithError("no frame arrived");
  state.counters["people"] = people;
}
void BM_EngineUpdateSkeletonOnePerson(benchmark::State& state) { EngineUpdate(state, 1, false); }
void BM_EngineUpdateImagesTwoPeople(benchmark::State& state) { EngineUpdate(state, 2, true); }
BENCHMARK(BM_EngineUpdateSkeletonOnePerson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineUpdateImagesTwoPeople)->Unit(benchmark::kMicrosecond);

// One 640 x 480 depth frame (with labels and colour) of two people; the sensor period at
// 30 frames per second is 33.3 ms.
void BM_RenderTwoPeople(benchmark::State& state) {
  sim::World world;
  world.AddPerson();
  world.AddPerson();
  world.Step(0.5f);
  const size_t n = 640 * 480;
  std::vector<uint16_t> depth(n), labels(n);
  std::vector<uint8_t> colour(3 * n);
  const bool full = state.range(0) != 0;
  for (auto _ : state) {
    world.Render({depth.data(), full ? labels.data() : nullptr, full ? colour.data() : nullptr});
    benchmark::ClobberMemory();
  }
  state.counters["periodRatio"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 30.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderTwoPeople)
    ->ArgName("labelsAndColour")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// Re-reading a live set of 6 skeletons (25 joints each): no allocation when the count holds.
void BM_ReinitializeSixSkeletons(benchmark::State& state) {
  Session session(6);
  Velkora::Update();
  std::shared_ptr<SkeletonData> data = session.skeletons->GetSkeletonData();
  if (data->NumUsers() != 6) state.SkipWithError("expected six tracked people");
  data->Initialize();
  const int64_t before = gAllocations.load();
  for (auto _ : state) {
    data->Initialize();
  }
  state.counters["allocationsPerRead"] =
      static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
  data->Dispose();
}
BENCHMARK(BM_ReinitializeSixSkeletons)->Unit(benchmark::kMicrosecond);

}  // namespace
