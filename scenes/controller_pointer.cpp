#include "scenes/controller_pointer.h"

#include <memory>

#include "platform/engine/engine.h"
#include "platform/render/color.h"
#include "platform/render/material.h"
#include "platform/render/renderers.h"
#include "platform/render/ui.h"
#include "pointer/pointer_passing.h"
#include "pointer/pointer_visuals.h"
#include "scenes/controller_dev_keys.h"
#include "scenes/tracking_source.h"

namespace scenes {
namespace {

using namespace cr;

MaterialPtr Flat(const char* name, Color colour, Shading shading = Shading::Lit) {
  auto material = std::make_shared<Material>(name, colour);
  material->shading = shading;
  return material;
}

Node& Part(Node& parent, const char* name, PrimitiveType shape, Vec3 at, Vec3 scale,
           MaterialPtr material) {
  Node& node = parent.CreateChild(name);
  node.transform().SetLocalPosition(at);
  node.transform().SetLocalScale(scale);
  node.AddComponent<MeshRenderer>(shape, std::move(material));
  return node;
}

// A highlight: a glowing cap over a button, hidden (scale 0) until the button is held.
Node& Highlight(Node& parent, const char* name, Vec3 at) {
  Node& holder = parent.CreateChild(name);
  holder.transform().SetLocalPosition(at);
  Part(holder, "Glow", PrimitiveType::Sphere, Vec3(0), Vec3(0.022f),
       Flat("ButtonLit", ControllerPointer::kLitColour, Shading::Unlit));
  holder.transform().SetLocalScale(Vec3(0));
  return holder;
}

// The keys that stand for the controller, with their help overlay at the top right of the
// screen (F1 shows it) and a line that says so.
void AddControllerKeys(Scene& scene, Node& controller) {
  Node& canvas = scene.CreateNode("ControllerKeysCanvas");
  canvas.AddComponent<Canvas>().sortingOrder = 1;
  Node& hintNode = canvas.CreateChild("ControllerKeysHint");
  auto& hint = hintNode.AddComponent<UIText>();
  hint.rect = {880, 10, 380, 30};
  hint.fontSize = 22;
  hint.text = "F1: controller keys";
  Node& helpNode = canvas.CreateChild("ControllerKeysHelp");
  auto& help = helpNode.AddComponent<UIText>();
  help.rect = {880, 45, 380, 180};
  help.fontSize = 22;
  help.text = ControllerDevKeys::kHelpText;
  helpNode.SetActive(false);
  controller.AddComponent<ControllerDevKeys>().help = Ref<UIText>(&help);
}

}  // namespace

void BuildControllerPointer(Scene& scene) {
  if (CurrentTrackingSource() != TrackingSource::Engine) return;
  Node& controller = scene.CreateNode("PointerController");
  Node& pointer = controller.CreateChild(ControllerPointer::kPointerName);
  // The model is held nose up towards the sensor, its buttons to the player's eyes, and
  // drawn larger than life so that it reads at arm's length in the headset.
  Node& model = pointer.CreateChild("Model");
  model.transform().SetLocalRotation(Euler(-50, 0, 0));
  model.transform().SetLocalScale(Vec3(ControllerPointer::kModelScale));

  // The controller held in the hand, pointing forward: a dark body, a beam along its
  // pointing axis, the stick and the four buttons' highlights on top.
  Part(model, "Body", PrimitiveType::Cube, Vec3(0, 0, 0.04f), Vec3(0.04f, 0.03f, 0.16f),
       Flat("ControllerBody", Color(0.12f, 0.12f, 0.14f)));
  Part(model, "Beam", PrimitiveType::Cube, Vec3(0, 0, 0.27f), Vec3(0.006f, 0.006f, 0.3f),
       Flat("Beam", Color(0.85f, 0.9f, 1.0f), Shading::Unlit));
  Node& stick = model.CreateChild("Stick");
  stick.transform().SetLocalPosition(Vec3(0, 0.018f, 0.08f));
  Part(stick, "Knob", PrimitiveType::Cylinder, Vec3(0, 0.008f, 0), Vec3(0.014f, 0.008f, 0.014f),
       Flat("Stick", Color(0.4f, 0.4f, 0.45f)));

  auto& visuals = pointer.AddComponent<PointerVisuals>();
  visuals.stick = &stick;
  visuals.menuButton = &Highlight(model, "MenuLit", Vec3(-0.012f, 0.018f, 0.03f));
  visuals.homeButton = &Highlight(model, "HomeLit", Vec3(0.012f, 0.018f, 0.03f));
  visuals.buttonA = &Highlight(model, "ALit", Vec3(-0.012f, 0.018f, 0.0f));
  visuals.buttonB = &Highlight(model, "BLit", Vec3(0.012f, 0.018f, 0.0f));

  auto& passing = controller.AddComponent<PointerPassing>();
  passing.pointerObject = &pointer;
  passing.attachToSkelJoint = true;

  HostKind host = Application::platform();
  if (host == HostKind::Desktop || host == HostKind::Editor) AddControllerKeys(scene, controller);
}

}  // namespace scenes
