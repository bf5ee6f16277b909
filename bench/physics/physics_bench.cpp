// The engine world under a level's load: moving trigger volumes against kinematic bodies
// on a ground mesh, raycasts, and path-following agents on a level-sized road network.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"

namespace cr {
namespace {

constexpr float kHalf = 10.0f;  // the level is 20 m x 20 m

// Counts contacts so their delivery is part of the work.
class ContactCounter : public Behaviour {
  CR_TYPE_NAME(ContactCounter)
 public:
  int64_t* count = nullptr;
  void OnTriggerEnter(ColliderBase&) override { ++*count; }
  void OnTriggerStay(ColliderBase&) override { ++*count; }
  void OnTriggerExit(ColliderBase&) override { ++*count; }
};

// Moves its node on a circle, as hands and flying things do.
class Circler : public Behaviour {
  CR_TYPE_NAME(Circler)
 public:
  Vec3 center{0, 0, 0};
  float radius = 1, phase = 0, rate = 1;
  void Update() override {
    phase += rate * Time::deltaTime();
    transform().SetPosition(center +
                            Vec3(std::cos(phase) * radius, 0.3f, std::sin(phase) * radius));
  }
};

std::shared_ptr<physics::TriangleMesh> Ground(int cells) {
  auto mesh = std::make_shared<physics::TriangleMesh>();
  float step = 2 * kHalf / cells;
  for (int z = 0; z <= cells; ++z) {
    for (int x = 0; x <= cells; ++x)
      mesh->vertices.push_back({-kHalf + x * step, 0, -kHalf + z * step});
  }
  for (int z = 0; z < cells; ++z) {
    for (int x = 0; x < cells; ++x) {
      uint32_t a = z * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
      mesh->indices.insert(mesh->indices.end(), {a, c, b, b, c, d});
    }
  }
  return mesh;
}

struct Level {
  Engine engine;
  int64_t contacts = 0;
  std::vector<NavAgent*> agents;
  std::vector<Node*> volumes;

  Level(int triggers, int bodies, int agentCount) {
    Node& ground = engine.CreateNode("Ground");
    ground.AddComponent<ColliderMesh>().mesh = Ground(40);
    // A road network: five east-west and five north-south roads over the ground.
    for (int i = 0; i < 5; ++i) {
      float at = -8 + 4 * i;
      Node& ew = engine.CreateNode("RoadEW" + std::to_string(i));
      ew.transform().SetPosition({0, -0.05f, at});
      ew.AddComponent<NavWalkable>().size = {18, 0.1f, 1.2f};
      Node& ns = engine.CreateNode("RoadNS" + std::to_string(i));
      ns.transform().SetPosition({at, -0.05f, 0});
      ns.AddComponent<NavWalkable>().size = {1.2f, 0.1f, 18};
    }
    for (int i = 0; i < bodies; ++i) {
      Node& n = engine.CreateNode("Tower" + std::to_string(i));
      n.transform().SetPosition({-9 + 2.0f * (i % 10), 0.3f, -8 + 4.0f * (i / 10)});
      n.AddComponent<ColliderSphere>().radius = 0.3f;
      n.AddComponent<RigidBody>().isKinematic = true;
    }
    for (int i = 0; i < triggers; ++i) {
      Node& n = engine.CreateNode("Volume" + std::to_string(i));
      auto& box = n.AddComponent<ColliderBox>();
      box.size = Vec3(0.4f);
      box.isTrigger = true;
      n.AddComponent<RigidBody>().isKinematic = true;
      auto& c = n.AddComponent<Circler>();
      c.center = {-9 + 2.0f * (i % 10), 0, -9 + 1.0f * (i / 10)};
      c.radius = 0.5f + 0.05f * (i % 7);
      c.phase = 0.37f * i;
      n.AddComponent<ContactCounter>().count = &contacts;
      volumes.push_back(&n);
    }
    for (int i = 0; i < agentCount; ++i) {
      Node& n = engine.CreateNode("Enemy" + std::to_string(i));
      int road = i % 5;
      n.transform().SetPosition({-8.5f + 0.08f * (i / 5), 0, -8 + 4.0f * road});
      auto& a = n.AddComponent<NavAgent>();
      a.speed = 0.5f;
      agents.push_back(&a);
    }
    // Two frames: the first physics step runs in the second, so every setting has landed.
    engine.RunFrame(1.0 / 60);
    engine.RunFrame(1.0 / 60);
    Retarget();
  }
  // Every agent heads for the far corner of the network.
  void Retarget() {
    for (size_t i = 0; i < agents.size(); ++i) {
      agents[i]->SetDestination({8, 0, i % 2 ? 8.0f : -8.0f});
    }
  }
};

// Building the level and running its first frames: the scene-start cost.
void BM_LevelStart(benchmark::State& state) {
  for (auto _ : state) {
    Level level(200, 50, 200);
    benchmark::DoNotOptimize(level.contacts);
  }
}
BENCHMARK(BM_LevelStart)->Unit(benchmark::kMillisecond);

void BM_PhysicsStepWithContacts(benchmark::State& state) {
  Level level(200, 50, 0);
  for (auto _ : state) level.engine.RunFrame(0.02);  // one frame, one physics step
  state.counters["contacts/step"] =
      benchmark::Counter(static_cast<double>(level.contacts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStepWithContacts)->Unit(benchmark::kMicrosecond);

// Between two rays one trigger volume moves, as behaviours move things between their
// queries, so each ray pays for bringing the world up to date.
void BM_Raycasts1000(benchmark::State& state) {
  Level level(200, 50, 0);
  int hits = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      Node& moved = *level.volumes[static_cast<size_t>(i) % level.volumes.size()];
      moved.transform().Translate({i % 2 ? -0.01f : 0.01f, 0, 0}, Space::World);
      float a = 0.0063f * i;
      Vec3 origin(std::cos(a) * 12, 1.6f, std::sin(a) * 12);
      RaycastHit hit;
      hits += Physics::Raycast(origin, Normalized(Vec3(0, -0.3f, 0) - origin), hit, 40, -2053);
    }
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_Raycasts1000)->Unit(benchmark::kMicrosecond);

void BM_Agents200OneFrame(benchmark::State& state) {
  Level level(0, 0, 200);
  int frames = 0;
  for (auto _ : state) {
    level.engine.RunFrame(1.0 / 60);
    if (++frames % 600 == 0) {
      state.PauseTiming();
      level.Retarget();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_Agents200OneFrame)->Unit(benchmark::kMicrosecond);

// The budget case: one frame of 1/60 s with 200 agents walking and 200 triggers moving.
void BM_Frame200Agents200Triggers(benchmark::State& state) {
  Level level(200, 50, 200);
  int frames = 0;
  for (auto _ : state) {
    level.engine.RunFrame(1.0 / 60);
    if (++frames % 600 == 0) {
      state.PauseTiming();
      level.Retarget();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_Frame200Agents200Triggers)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cr
