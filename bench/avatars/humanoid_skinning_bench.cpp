// The CPU side of skinning one humanoid per frame: the bone palettes and the pose bounds of
// its three meshes, and the render list's items for them, while the bones move. The counter
// frame_share_pct is that cost as a share of a 60 Hz frame.

#include <benchmark/benchmark.h>

#include <vector>

#include "avatars/velkora_avatar.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/render/renderers.h"
#include "platform/render/scene_view.h"
#include "scenes/humanoid_avatar.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

void BM_SkinOneHumanoid(benchmark::State& state) {
  cr::ConfigureLog({.level = cr::LogLevel::Warning});
  cr::Engine engine;
  engine.scenes().Add("bench", [](cr::Scene& scene) { scenes::BuildHumanoid(scene, {}); });
  engine.LoadScene("bench");
  engine.RunFrame(kFrameSeconds);
  auto renderers = cr::FindObjectsOfType<cr::SkinnedMeshRenderer>();
  cr::Node* arm = engine.Find("B_ForeArm_Left");
  if (renderers.empty() || arm == nullptr) {
    state.SkipWithError("the humanoid model is not installed (scripts/setup)");
    return;
  }
  std::vector<glm::mat4> palette;
  cr::RenderList list;
  float angle = 0;
  for (auto _ : state) {
    angle += 1.0f;
    arm->transform().SetLocalRotation(cr::Euler(0, 0, angle));
    cr::Bounds all;
    for (const auto* r : renderers) {
      r->ComputePalette(palette);
      all = r->PoseBounds(palette);
      benchmark::DoNotOptimize(all);
    }
    cr::CollectRenderList(engine, list);
    benchmark::DoNotOptimize(list.meshes.data());
  }
  state.counters["meshes"] = static_cast<double>(renderers.size());
  state.counters["frame_share_pct"] =
      benchmark::Counter(kFrameSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}
BENCHMARK(BM_SkinOneHumanoid)->Unit(benchmark::kMicrosecond);

}  // namespace
