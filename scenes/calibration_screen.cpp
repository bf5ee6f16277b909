/*
 * Builds the panel shown before the player's eyes during calibration: the sensor pictures with a
 * progress caption, a connection-lost notice and a bar for the controller's calibration. The
 * visible parts hang under one stack point that is attached to the eyes, so they turn with the
 * view. The notice and the bar start hidden. RGBCalibrationVisualizer receives references to all
 * of these parts at the end, so they have to be created first.
 */
#include "scenes/calibration_screen.h"

#include <memory>

#include "platform/engine/engine.h"
#include "platform/render/material.h"
#include "platform/render/renderers.h"
#include "platform/render/ui.h"
#include "services/back_texture_creator.h"
#include "services/rgb_calibration_visualizer.h"
#include "services/sensor_disconnect_checker.h"

namespace scenes {
namespace {

using namespace cr;

// Height over width: a picture 1 m wide is 0.75 m high.
constexpr float kAspect = 3.0f / 4.0f;

MaterialPtr Picture(const char* name, RenderMode mode) {
  auto material = std::make_shared<Material>(name, Color::white());
  // Unlit, so the lights of the scene do not change how the picture looks.
  material->shading = Shading::Unlit;
  material->renderMode = mode;
  return material;
}

MeshRenderer& Quad(Node& parent, const char* name, Vec3 at, Vec2 size, MaterialPtr material) {
  Node& node = parent.CreateChild(name);
  node.transform().SetLocalPosition(at);
  // The size goes straight into the scale, so width and height are in the parent's units.
  node.transform().SetLocalScale(Vec3(size.x, size.y, 1));
  return node.AddComponent<MeshRenderer>(PrimitiveType::Quad, std::move(material));
}

TextMesh& Text(Node& parent, const char* name, Vec3 at, const char* text, Color colour) {
  Node& node = parent.CreateChild(name);
  node.transform().SetLocalPosition(at);
  auto& mesh = node.AddComponent<TextMesh>(text);
  mesh.anchor = TextAnchor::MiddleCenter;
  mesh.alignment = TextAlignment::Center;
  mesh.characterSize = 0.5f;
  mesh.color = colour;
  return mesh;
}

}  // namespace

void BuildCalibrationScreen(Scene& scene, Node& eyes) {
  Node& pictures = scene.CreateNode("SensorPictures");
  pictures.AddComponent<BackTextureCreator>().userColorizeEnable = true;
  pictures.AddComponent<SensorDisconnectChecker>();

  // Everything the screen shows hangs on one point in front of the eyes.
  Node& screen = scene.CreateNode("CalibrationScreen");
  Node& stack = screen.CreateChild("StackPoint");
  // The stack point moves from the screen node to the eyes, so the position set next is measured
  // from the eyes. The screen node itself stays in the scene and carries the visualizer.
  stack.transform().SetParent(&eyes, false);
  stack.transform().SetLocalPosition(Vec3(0, 0, CalibrationScreen::kDistance));

  const Vec2 size{CalibrationScreen::kWidth, CalibrationScreen::kWidth * kAspect};
  Node& background = stack.CreateChild("BackGround");
  auto dim = std::make_shared<Material>("ScreenBack", Color(0.05f, 0.05f, 0.08f, 0.85f));
  dim->shading = Shading::Unlit;
  dim->renderMode = RenderMode::Transparent;
  // Larger z is farther from the eyes, so the backing at 0.02 lies behind the colour picture at
  // 0.01 and the user picture at 0. Equal depths would make the quads flicker through each other.
  // The factor 1.15 leaves a border of 7.5% of the size on each side.
  Quad(background, "Back", Vec3(0, 0, 0.02f), size * 1.15f, dim);

  Node& visualiser = stack.CreateChild("VisualiserItems");
  MeshRenderer& colour = Quad(visualiser, "ColourPicture", Vec3(0, 0, 0.01f), size,
                              Picture("SensorColour", RenderMode::Opaque));
  // Transparent and 1 cm nearer, so that the colour picture shows through wherever the user
  // picture is clear.
  MeshRenderer& user = Quad(visualiser, "UserPicture", Vec3(0, 0, 0), size,
                            Picture("SensorUser", RenderMode::Transparent));
  // Half the height reaches the picture's top edge, and 0.06 more lifts the centre of the text
  // above it.
  TextMesh& progress = Text(visualiser, "ProgressText", Vec3(0, size.y * 0.5f + 0.06f, 0),
                            "CALIBRATION  0%", Color::white());

  Node& lost = stack.CreateChild("ConnectionLostItems");
  auto alarm = std::make_shared<Material>("ConnectionLost", Color(0.55f, 0.08f, 0.08f, 1));
  alarm->shading = Shading::Unlit;
  // The panel sits at 0.005, just behind its caption at 0, and covers 40% of the picture's height.
  Quad(lost, "Panel", Vec3(0, 0, 0.005f), Vec2(size.x, size.y * 0.4f), alarm);
  Text(lost, "Caption", Vec3(0, 0, 0), CalibrationScreen::kConnectionLostText, Color::white());
  lost.SetActive(false);

  // The controller's own calibration: a bar under the pictures.
  Node& controllerUI = stack.CreateChild("ControllerCalibration");
  auto& canvas = controllerUI.AddComponent<Canvas>();
  canvas.renderMode = CanvasRenderMode::WorldSpace;
  // At 1000 pixels per unit, one pixel is a millimetre: the bar's size.x * 1000 by 30 pixels is as
  // wide as the pictures and 3 cm high.
  canvas.pixelsPerUnit = 1000.0f;
  // Shifting left by half the width lines the bar's start up with the left edge of the pictures;
  // the extra 0.08 puts it below them.
  controllerUI.transform().SetLocalPosition(Vec3(-size.x * 0.5f, -size.y * 0.5f - 0.08f, 0));
  Node& bar = controllerUI.CreateChild("ControllerProgressbar");
  auto& fill = bar.AddComponent<UIImage>();
  fill.rect = {0, 0, size.x * 1000.0f, 30};
  fill.type = ImageType::Filled;
  fill.color = Color(0.2f, 0.8f, 1.0f);
  controllerUI.SetActive(false);

  // The visualizer sits on the screen node, outside the groups it is given, so switching one of
  // those off does not switch off the visualizer.
  auto& visualizer = screen.AddComponent<RGBCalibrationVisualizer>();
  visualizer.sprt = &colour;
  visualizer.sprtColor = &user;
  visualizer.BackGround = &background;
  visualizer.ConnectionLostItems = &lost;
  visualizer.VisualiserItems = &visualiser;
  visualizer.headAnchor = &eyes;
  visualizer.progressText = &progress;
  visualizer.controllerCalibrationUI = &controllerUI;
  visualizer.controllerProgressbar = &fill;
}

}  // namespace scenes
