// Frame time of a scene of 2 000 primitive meshes and 50 texts, mono and stereo, in a
// hidden window (a private X server when no display is set). On a software renderer the
// time is only a guide; the draw calls per frame are the stable figure: one per material
// batch, not one per node.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/gl_window.h"
#include "platform/render/light.h"
#include "platform/render/renderers.h"
#include "platform/render/scene_view.h"
#include "tests/platform/render/xvfb.h"

namespace cr {
namespace {

// The count fills the grid in BuildCrowd exactly: 4 layers deep, 10 rows high and 50 columns wide.
constexpr int kMeshes = 2000;
constexpr int kTexts = 50;
constexpr int kMaterials = 8;

// Fills an engine with a fixed scene: a camera, a light, a block of meshes and rows of text above
// it. Nothing is random, so both benchmarks and both stereo modes get the same content.
void BuildCrowd(Engine& engine) {
  Node& cam = engine.CreateNode("Main Camera");
  cam.SetTag(Camera::kMainCameraTag);
  cam.transform().SetPosition({0, 10, -40});
  cam.transform().SetEulerAngles({12, 0, 0});
  cam.AddComponent<Camera>();
  engine.CreateNode("Sun").AddComponent<Light>();
  MaterialPtr materials[kMaterials];
  for (int m = 0; m < kMaterials; ++m) {
    materials[m] =
        std::make_shared<Material>("m" + std::to_string(m), Color(m / 8.0f, 1 - m / 8.0f, 0.5f));
  }
  const PrimitiveType shapes[] = {PrimitiveType::Cube, PrimitiveType::Sphere,
                                  PrimitiveType::Capsule, PrimitiveType::Cylinder};
  // The index unpacks into column, row and layer. Mesh 1234 is column 34, row 4, layer 2, so it
  // stands at x = 9, y = 6, z = 6.
  for (int i = 0; i < kMeshes; ++i) {
    Node& n = engine.CreateNode("mesh");
    n.transform().SetPosition({(i % 50) - 25.0f, (i / 50) % 10 * 1.5f, (i / 500) * 3.0f});
    n.transform().SetLocalScale({0.6f, 0.6f, 0.6f});
    // The shape changes with each mesh and the material every fourth one, so all 32 pairs occur
    // before the pattern repeats. Mesh 1234 is a capsule with material 4.
    n.AddComponent<MeshRenderer>(shapes[i % 4], materials[(i / 4) % kMaterials]);
  }
  for (int i = 0; i < kTexts; ++i) {
    Node& n = engine.CreateNode("text");
    // Ten texts a row, with rows at heights 16 to 20; the top row of meshes ends at 13.5.
    n.transform().SetPosition({(i % 10) * 5 - 25.0f, 16 + (i / 10) * 1.0f, 0});
    n.AddComponent<TextMesh>("Волна " + std::to_string(i)).characterSize = 5;
  }
}

// Owns what drawing needs, in the order it is built: display, window, renderer. The renderer's GL
// objects need the window's context, so teardown runs the other way, and xvfb, declared first, is
// destroyed last.
struct Window {
  std::unique_ptr<test::Xvfb> xvfb;
  std::unique_ptr<GlWindow> window;
  std::unique_ptr<GlRenderer> renderer;
  std::string error;

  Window() {
    if (!std::getenv("DISPLAY")) xvfb = std::make_unique<test::Xvfb>();
    window =
        GlWindow::Open({.width = 1280, .height = 720, .title = "bench", .hidden = true}, &error);
    // The renderer stays null when either step fails, so callers need to test only that pointer
    // and then read error.
    if (window) renderer = GlRenderer::Create(&error);
  }
  ~Window() {
    renderer.reset();
    window.reset();
  }
};

void BM_Frame(benchmark::State& state) {
  const bool stereo = state.range(0) != 0;
  Window w;
  if (!w.renderer) {
    state.SkipWithError(("no window: " + w.error).c_str());
    return;
  }
  Engine engine;
  engine.application().screenWidth = w.window->width();
  engine.application().screenHeight = w.window->height();
  BuildCrowd(engine);
  // The stereo switch is static and outlives this function, so it is turned off again after the
  // loop; otherwise later benchmarks would gather in stereo.
  Stereo::SetEnabled(stereo);
  RenderList list;
  for (auto _ : state) {
    CollectRenderList(engine, list);
    w.renderer->Render(list, w.window->width(), w.window->height());
    w.window->Swap();
  }
  Stereo::SetEnabled(false);
  state.counters["draw_calls"] = w.renderer->stats().drawCalls;
  state.counters["batches"] = w.renderer->stats().batches;
  state.counters["instances"] = w.renderer->stats().instances;
  state.SetLabel(stereo ? "stereo" : "mono");
}
// Wall time is used because CPU time of the calling thread would miss work done on driver threads
// or the GPU.
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Gathering the scene into the render list, without a window.
void BM_CollectRenderList(benchmark::State& state) {
  Engine engine;
  BuildCrowd(engine);
  RenderList list;
  for (auto _ : state) {
    CollectRenderList(engine, list);
    benchmark::DoNotOptimize(list.meshes.data());
  }
  state.counters["meshes"] = static_cast<double>(list.meshes.size());
}
BENCHMARK(BM_CollectRenderList)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cr
