// A crowd on the road: N enemies of the wave mix (per ten: four monsters, two monkeys, three
// zombies, one helicopter) walking from the portal toward the castle, with ten towers placed
// beside the road. One iteration is one frame of 1/60 s. The goal is a frame with 400
// enemies that costs at most twelve frames with 40 (scripts/bench reads both).
//
// The defended crowd: the same road with its ten towers placed and shooting (every kind, with
// ammunition that does not run out) at enemies that do not die, so that bullets, their trails
// and sparks are always in flight. Its goal is a share of a 60 Hz frame.

#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "bench/level/level_session.h"
#include "game/bullet.h"
#include "game/ground_enemies.h"
#include "game/helicopter.h"
#include "game/tower_enabled.h"
#include "scenes/level_templates.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kWarmUpFrames = 30;
constexpr int kMeasuredFrames = 300;
constexpr int kTowers = 10;
// Enemies start on the first road pieces, so none reaches the castle while measured.
constexpr int kCrowdPieces = 4;
constexpr float kTowerBeside = 0.35f;  // metres from the road's middle
constexpr float kEndlessAmmunition = 1e9f;
constexpr float kUndying = 1e9f;

cr::Vec3 PiecePosition(cr::Engine& engine, int piece) {
  cr::Node* node = engine.Find("RoadPiece" + std::to_string(piece));
  if (!node) throw std::runtime_error("the level has no RoadPiece" + std::to_string(piece));
  return node->transform().position();
}

// A point at fraction t (0..1) of the road's first pieces, through their middles.
cr::Vec3 AlongRoad(cr::Engine& engine, float t) {
  const float at = t * (kCrowdPieces - 1);
  const int piece = static_cast<int>(at);
  const cr::Vec3 a = PiecePosition(engine, piece);
  const cr::Vec3 b = PiecePosition(engine, piece + 1);
  return cr::Lerp(a, b, at - static_cast<float>(piece));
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

// Ground enemies spread along the road; helicopters spread over the sky beside the exit,
// half a metre or more apart, as a wave's helicopters fly one after another.
void SpawnCrowd(cr::Engine& engine, int count) {
  const cr::Node* exit = engine.Find("HelicopterExit");
  const cr::Vec3 sky = exit ? exit->transform().position() : cr::Vec3(3.0f, 1.75f, 8.5f);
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
    const float jitter = 0.08f * static_cast<float>(i % 5 - 2) / 2;
    engine.Instantiate(kind, AlongRoad(engine, t) + cr::Vec3(jitter, 0, 0), cr::Euler(0, 180, 0));
  }
}

void BM_CrowdFrame(benchmark::State& state) {
  bench::LevelSession level(/*autoWave=*/false);
  cr::Engine& engine = level.engine();
  PlaceTowers(engine);
  SpawnCrowd(engine, static_cast<int>(state.range(0)));
  for (int i = 0; i < kWarmUpFrames; ++i) engine.RunFrame(kFrame);
  for (auto _ : state) engine.RunFrame(kFrame);
  state.counters["enemies_left"] = static_cast<double>(
      engine.FindNodesWithTag("Enemy").size() + engine.FindNodesWithTag("Helicopter").size());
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
  state.counters["bullets_in_flight"] =
      static_cast<double>(bullets) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DefendedFrame)->Arg(40)->Iterations(kMeasuredFrames)->Unit(benchmark::kMillisecond);

}  // namespace
