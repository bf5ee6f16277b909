// One frame of the dressed game level drawn in a hidden window during a busy wave (a crowd
// of wave 10's size and mix on the road, towers beside it), mono and stereo, with the sun's
// shadows on and off. The scene is played headless for a second, gathered once, and the
// same list is drawn every iteration, so the runs differ only in the shadow map. The goal: the
// frame with shadows costs at most 1.5 times the frame without (scripts/bench reads both).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/level/level_session.h"
#include "platform/render/camera.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/gl_window.h"
#include "platform/render/scene_view.h"
#include "scenes/level_templates.h"
#include "tests/platform/render/xvfb.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kEnemies = 40;  // about as many as wave 10 has out at once
constexpr int kTowers = 10;
constexpr int kWarmUpFrames = 60;  // the crowd walks and animates before the frame is taken

struct Window {
  std::unique_ptr<cr::test::Xvfb> xvfb;
  std::unique_ptr<cr::GlWindow> window;
  std::unique_ptr<cr::GlRenderer> renderer;
  std::string error;

  Window() {
    if (!std::getenv("DISPLAY")) xvfb = std::make_unique<cr::test::Xvfb>();
    window = cr::GlWindow::Open({.width = 1280, .height = 720, .title = "bench", .hidden = true},
                                &error);
    if (window) renderer = cr::GlRenderer::Create(&error);
  }
  ~Window() {
    renderer.reset();
    window.reset();
  }
};

cr::Vec3 PiecePosition(cr::Engine& engine, int piece) {
  cr::Node* node = engine.Find("RoadPiece" + std::to_string(piece));
  if (!node) throw std::runtime_error("the level has no RoadPiece" + std::to_string(piece));
  return node->transform().position();
}

// A wave-10 crowd: per ten enemies four monsters, three zombies, two monkeys and a
// helicopter, spread over the road's first pieces, and towers beside the road.
void SpawnBusyWave(cr::Engine& engine) {
  const scenes::LevelTemplates& t = scenes::GetLevelTemplates();
  const std::array<const cr::Template*, 10> mix = {&t.monster, &t.zombie,    &t.monkey, &t.monster,
                                                   &t.zombie,  &t.monster,   &t.monkey, &t.zombie,
                                                   &t.monster, &t.helicopter};
  for (int i = 0; i < kTowers; ++i) {
    const float side = i % 2 ? 0.35f : -0.35f;
    engine.Instantiate(t.tower, PiecePosition(engine, i / 2) + cr::Vec3(side, 0, 0), cr::kIdentity);
  }
  const cr::Node* exit = engine.Find("HelicopterExit");
  const cr::Vec3 sky = exit ? exit->transform().position() : cr::Vec3(3.0f, 1.75f, 8.5f);
  for (int i = 0; i < kEnemies; ++i) {
    const cr::Template& kind = *mix[static_cast<size_t>(i % 10)];
    if (&kind == &t.helicopter) {
      engine.Instantiate(kind, sky + cr::Vec3(-0.6f * static_cast<float>(i / 10), 0, 0),
                         cr::Euler(0, 180, 0));
      continue;
    }
    const float at = (static_cast<float>(i) + 0.5f) / kEnemies * 3.0f;
    const int piece = static_cast<int>(at);
    const cr::Vec3 p = cr::Lerp(PiecePosition(engine, piece), PiecePosition(engine, piece + 1),
                                at - static_cast<float>(piece));
    engine.Instantiate(kind, p, cr::Euler(0, 180, 0));
  }
}

// The dressed level's render list with a wave-10 crowd on the road, for a screen of width x
// height.
cr::RenderList BusyWave(int width, int height, bool stereo, int* enemies) {
  bench::LevelSession level(/*autoWave=*/false);
  cr::Engine& engine = level.engine();
  engine.application().screenWidth = width;
  engine.application().screenHeight = height;
  SpawnBusyWave(engine);
  for (int i = 0; i < kWarmUpFrames; ++i) engine.RunFrame(kFrame);
  *enemies = static_cast<int>(engine.FindNodesWithTag("Enemy").size() +
                              engine.FindNodesWithTag("Helicopter").size());
  cr::Stereo::SetEnabled(stereo);
  cr::RenderList list;
  cr::CollectRenderList(engine, list);
  cr::Stereo::SetEnabled(false);
  return list;
}

void BM_LevelFrame(benchmark::State& state) {
  const bool stereo = state.range(0) != 0;
  const bool shadows = state.range(1) != 0;
  Window w;
  if (!w.renderer) {
    state.SkipWithError(("no window: " + w.error).c_str());
    return;
  }
  int enemies = 0;
  cr::RenderList list = BusyWave(w.window->width(), w.window->height(), stereo, &enemies);
  list.environment.shadows = shadows;
  // The first frame uploads the meshes and textures.
  w.renderer->Render(list, w.window->width(), w.window->height());
  w.window->Swap();
  for (auto _ : state) {
    w.renderer->Render(list, w.window->width(), w.window->height());
    w.window->Swap();
  }
  state.counters["enemies"] = enemies;
  state.counters["meshes"] = static_cast<double>(list.meshes.size());
  state.counters["draw_calls"] = w.renderer->stats().drawCalls;
  state.counters["shadow_draws"] = w.renderer->stats().shadowDraws;
  state.SetLabel(std::string(stereo ? "stereo" : "mono") +
                 (shadows ? ", shadows" : ", no shadows"));
}
BENCHMARK(BM_LevelFrame)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
