/*
 * Fills a given scene with a fixed set of nodes: a camera, a light, two meshes, a text label, a
 * particle emitter and a canvas with two elements. BuildRenderSample only sets up data; the
 * picture is made later from the components it leaves on the nodes. The screen size is read once
 * at the start, so the canvas rectangles keep the size the screen had at the time of the call.
 */
#include "platform/render/sample_scene.h"

#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/light.h"
#include "platform/render/renderers.h"
#include "platform/render/ui.h"

namespace cr {
namespace {

// Escape quits, so the sample can be closed from the keyboard as well as the window.
class QuitOnEscape : public Behaviour {
  CR_TYPE_NAME(QuitOnEscape)
 public:
  void Update() override {
    if (engine().input().GetKeyDown(Key::Escape)) engine().Quit();
  }
};

MaterialPtr Unlit(const char* name, Color color) {
  auto m = std::make_shared<Material>(name, color);
  m->shading = Shading::Unlit;
  return m;
}

}  // namespace

void BuildRenderSample(Scene& scene) {
  const float screenW = static_cast<float>(scene.engine().application().screenWidth);
  const float screenH = static_cast<float>(scene.engine().application().screenHeight);

  Node& camera = scene.CreateNode("Main Camera");
  camera.SetTag(Camera::kMainCameraTag);
  camera.transform().SetPosition({0, 1, -5});
  Camera& cam = camera.AddComponent<Camera>();
  cam.backgroundColor = Color(0.05f, 0.05f, 0.1f);
  camera.AddComponent<QuitOnEscape>();

  Node& sun = scene.CreateNode("Sun");
  sun.transform().SetEulerAngles({50, 30, 0});
  sun.AddComponent<Light>().intensity = 0.6f;

  Node& cube = scene.CreateNode("Cube");
  cube.transform().SetPosition({0, 1, 0});
  cube.transform().SetEulerAngles({0, 20, 0});
  // Unlit, so the angle and strength of the sun do not change the red; the floor keeps the default
  // shading of its material.
  cube.AddComponent<MeshRenderer>(PrimitiveType::Cube, Unlit("Red", Color::red()));

  Node& floor = scene.CreateNode("Floor");
  floor.AddComponent<MeshRenderer>(PrimitiveType::Plane,
                                   std::make_shared<Material>("Floor", Color(0.5f, 0.5f, 0.5f)));

  Node& label = scene.CreateNode("Label");
  label.transform().SetPosition({0, 2.2f, 0});
  auto& text = label.AddComponent<TextMesh>("Куб");
  text.anchor = TextAnchor::LowerCenter;
  text.alignment = TextAlignment::Center;
  text.characterSize = 3;

  Node& sparks = scene.CreateNode("Sparks");
  sparks.transform().SetPosition({1.5f, 0.2f, 0});
  sparks.transform().SetEulerAngles({-90, 0, 0});
  auto& ps = sparks.AddComponent<ParticleSystem>();
  ps.startColor = Color(1, 0.8f, 0.2f);
  ps.rateOverTime = 30;

  Node& ui = scene.CreateNode("Canvas");
  ui.AddComponent<Canvas>();
  Node& caption = ui.CreateChild("Caption");
  auto& t = caption.AddComponent<UIText>();
  t.text = RenderSample::kCaption;
  t.fontSize = RenderSample::kCaptionSize;
  // A rectangle starts at its bottom edge, so the distance from the top is turned round: on a 640
  // x 360 screen y is 360 - 12 - 40 = 308 and the width is 640 - 2 * 16 = 608.
  t.rect = {RenderSample::kCaptionLeft,
            screenH - RenderSample::kCaptionTop - RenderSample::kCaptionSize,
            screenW - 2 * RenderSample::kCaptionLeft, RenderSample::kCaptionSize};
  Node& bar = ui.CreateChild("Progress");
  auto& fill = bar.AddComponent<UIImage>();
  fill.rect = {0, 0, screenW, RenderSample::kBarHeight};
  fill.color = Color::green();
  // The fill amount counts only for a Filled image; a Simple one is drawn whole. At 0.5 the bar
  // covers 320 of 640 pixels.
  fill.type = ImageType::Filled;
  fill.SetFillAmount(RenderSample::kBarFill);
}

}  // namespace cr
