// A crowd on the road: N enemies of the wave mix (per ten: four monsters, two monkeys, three
// zombies, one helicopter) walking from the portal toward the castle, with ten towers placed
// beside the road. One iteration is one frame of 1/60 s. The goal is a frame with 400
// enemies that costs at most twelve frames with 40 (scripts/bench reads both).
//
// The defended crowd: the same road with its ten towers placed and shooting (every kind, with
// ammunition that does not run out) at enemies that do not die, so that bullets, their trails
// and sparks are always in flight. Its goal is a share of a 60 Hz frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/level/level_session.h"
#include "game/bullet.h"
#include "game/ground_enemies.h"
#include "game/helicopter.h"
#include "game/tower_enabled.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"  // ColliderBox
#include "scenes/level_templates.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kWarmUpFrames = 30;
constexpr int kMeasuredFrames = 300;
constexpr int kTowers = 10;
// The crowd strung along the road from the portal, as a wave's enemies walk one after
// another, up to this far before the castle, so that none reaches it while measured (the
// quickest walk 0.5 m/s for the 5.5 s of warm-up and measurement).
constexpr float kShortOfTheCastle = 3.5f;  // metres of road
constexpr float kAcrossTheRoad = 0.08f;    // metres either side of the road's middle
constexpr float kTowerBeside = 0.35f;      // metres from the road's middle
constexpr float kEndlessAmmunition = 1e9f;
constexpr float kUndying = 1e9f;

cr::Vec3 PiecePosition(cr::Engine& engine, int piece) {
  cr::Node* node = engine.Find("RoadPiece" + std::to_string(piece));
  if (!node) throw std::runtime_error("the level has no RoadPiece" + std::to_string(piece));
  return node->transform().position();
}

// The road's middle line from the portal to the castle: the ends of its pieces (each piece
// is longer than its stretch by the road's width, overlapping its neighbours at corners).
std::vector<cr::Vec3> RoadLine(cr::Engine& engine) {
  std::vector<cr::Vec3> line;
  for (int i = 0;; ++i) {
    cr::Node* node = engine.Find("RoadPiece" + std::to_string(i));
    if (!node) break;
    const auto* box = node->GetComponent<cr::ColliderBox>();
    if (!box) throw std::runtime_error(node->name() + " has no box");
    const float half = (box->size.z - box->size.x) / 2;
    const cr::Vec3 mid = node->transform().position(), forward = node->transform().forward();
    if (line.empty()) line.push_back(mid - forward * half);
    line.push_back(mid + forward * half);
  }
  if (line.size() < 2) throw std::runtime_error("the level has no road");
  return line;
}

// The point `distance` metres along the line, `across` metres to the right of it, placed on
// the navigation mesh (where a wave's enemies walk).
cr::Vec3 AlongRoad(cr::Engine& engine, const std::vector<cr::Vec3>& line, float distance,
                   float across) {
  size_t i = 0;
  while (i + 2 < line.size() && distance > cr::Distance(line[i], line[i + 1])) {
    distance -= cr::Distance(line[i], line[i + 1]);
    ++i;
  }
  const cr::Vec3 direction = cr::Normalized(line[i + 1] - line[i]);
  const cr::Vec3 right = cr::Normalized(cr::Vec3(direction.z, 0, -direction.x));
  const cr::Vec3 at = line[i] + direction * distance + right * across;
  const std::optional<cr::Vec3> onMesh = cr::NavigationSystem::Of(engine).SamplePosition(at);
  if (!onMesh) throw std::runtime_error("no navigation mesh under the road");
  return *onMesh + (at - *onMesh) * cr::Vec3(0, 1, 0);  // the spawn height, over the mesh
}

float Length(const std::vector<cr::Vec3>& line) {
  float length = 0;
  for (size_t i = 0; i + 1 < line.size(); ++i) length += cr::Distance(line[i], line[i + 1]);
  return length;
}

const cr::Template& EnemyOfTheMix(int index) {
  const scenes::LevelTemplates& t = scenes::GetLevelTemplates();
  static const std::array<const cr::Template*, 10> kMix = {
      &t.monster, &t.zombie, &t.monkey, &t.monster, &t.zombie,
      &t.monster, &t.monkey, &t.zombie, &t.monster, &t.helicopter};
  return *kMix[static_cast<size_t>(index % 10)];
}

// Ten towers beside the road; placed ones shoot, the others stand as in the shop.
void PlaceTowers(cr::Engine& engine, bool shooting = false) {
  const scenes::LevelTemplates& t = scenes::GetLevelTemplates();
  const std::array<const cr::Template*, 4> kinds = {&t.tower, &t.towerTriple, &t.towerBig,
                                                    &t.towerTarget};
  for (int i = 0; i < kTowers; ++i) {
    const int piece = i / 2;
    const float side = i % 2 ? kTowerBeside : -kTowerBeside;
    const cr::Template& kind = shooting ? *kinds[static_cast<size_t>(i) % kinds.size()] : t.tower;
    cr::Node& node = engine.Instantiate(kind, PiecePosition(engine, piece) + cr::Vec3(side, 0, 0),
                                        cr::kIdentity);
    if (!shooting) continue;
    auto* tower = node.GetComponent<cr::game::TowerEnabled>();
    tower->enable = true;
    tower->bulletCount = kEndlessAmmunition;
  }
}

// Ground enemies spread along the road on the navigation mesh; helicopters spread over the sky
// beside the exit, half a metre or more apart, as a wave's helicopters fly one after another.
void SpawnCrowd(cr::Engine& engine, int count) {
  const cr::Node* exit = engine.Find("HelicopterExit");
  const cr::Vec3 sky = exit ? exit->transform().position() : cr::Vec3(3.0f, 1.75f, 8.5f);
  const std::vector<cr::Vec3> road = RoadLine(engine);
  const float stretch = std::max(Length(road) - kShortOfTheCastle, 1.0f);
  int helicopters = 0;
  for (int i = 0; i < count; ++i) {
    const cr::Template& kind = EnemyOfTheMix(i);
    if (&kind == &scenes::GetLevelTemplates().helicopter) {
      const int row = helicopters / 8, column = helicopters % 8;
      ++helicopters;
      const cr::Vec3 at =
          sky + cr::Vec3(-0.6f * static_cast<float>(column), 0.15f * static_cast<float>(row % 2),
                         -0.6f * static_cast<float>(row));
      engine.Instantiate(kind, at, cr::Euler(0, 180, 0));
      continue;
    }
    const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
    const float across = kAcrossTheRoad * static_cast<float>(i % 5 - 2) / 2;
    engine.Instantiate(kind, AlongRoad(engine, road, t * stretch, across), cr::Euler(0, 180, 0));
  }
}

// Every benchmark of the program reports the same counters (the CSV report needs them in
// every run): the enemies left at the end and the bullets in flight per frame.
void ReportCrowd(benchmark::State& state, cr::Engine& engine, double bulletsPerFrame) {
  state.counters["enemies_left"] = static_cast<double>(
      engine.FindNodesWithTag("Enemy").size() + engine.FindNodesWithTag("Helicopter").size());
  state.counters["bullets_in_flight"] = bulletsPerFrame;
}

void BM_CrowdFrame(benchmark::State& state) {
  bench::LevelSession level(/*autoWave=*/false);
  cr::Engine& engine = level.engine();
  PlaceTowers(engine);
  SpawnCrowd(engine, static_cast<int>(state.range(0)));
  for (int i = 0; i < kWarmUpFrames; ++i) engine.RunFrame(kFrame);
  for (auto _ : state) engine.RunFrame(kFrame);
  ReportCrowd(state, engine, 0);
}
BENCHMARK(BM_CrowdFrame)
    ->Arg(40)
    ->Arg(400)
    ->Iterations(kMeasuredFrames)
    ->Unit(benchmark::kMillisecond);

void BM_DefendedFrame(benchmark::State& state) {
  bench::LevelSession level(/*autoWave=*/false);
  cr::Engine& engine = level.engine();
  PlaceTowers(engine, /*shooting=*/true);
  SpawnCrowd(engine, static_cast<int>(state.range(0)));
  for (auto* enemy : engine.FindObjectsOfType<cr::game::EnemyHP>()) enemy->HP = kUndying;
  for (auto* heli : engine.FindObjectsOfType<cr::game::HeliHp>()) heli->heliHp = kUndying;
  for (int i = 0; i < kWarmUpFrames * 2; ++i) engine.RunFrame(kFrame);
  size_t bullets = 0;
  for (auto _ : state) {
    engine.RunFrame(kFrame);
    bullets += engine.FindObjectsOfType<cr::game::BulletNew>().size();
  }
  ReportCrowd(state, engine,
              static_cast<double>(bullets) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DefendedFrame)->Arg(40)->Iterations(kMeasuredFrames)->Unit(benchmark::kMillisecond);

}  // namespace
