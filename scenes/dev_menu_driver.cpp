/*
 * Presses menu buttons by setting their pressed flag every frame, from the mouse ray or, with
 * autoStart, on the endless game's button. The hold time is only read here, and completes the
 * action directly in cardboard mode.
 */
#include "scenes/dev_menu_driver.h"

#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "shell/menu_button.h"

namespace scenes {

namespace {
constexpr float kPointerReach = 20.0f;  // metres
}

void MenuDriver::Update() {
  if (cr::Input::GetMouseButton(0)) PressUnderPointer();
  if (autoStart) HoldEndlessGame();
}

void MenuDriver::PressUnderPointer() {
  const cr::Camera* camera = cr::Camera::main();
  if (!camera) return;
  const cr::Ray ray = camera->ScreenPointToRay(cr::Input::mousePosition());
  cr::RaycastHit hit;
  // Trigger colliders count as hits, and only the nearest hit is considered: the button must sit
  // on that very node, so anything in front of it blocks the press.
  if (!cr::Physics::Raycast(ray.origin, ray.direction, hit, kPointerReach,
                            cr::physics::kDefaultRaycastLayers, cr::QueryTriggers::Collide)) {
    return;
  }
  cr::Node* node = hit.node.Get();
  auto* button = node ? node->GetComponent<cr::MenuButton>() : nullptr;
  if (!button) return;
  button->pressed = true;
  // No-sensor mode: the pointer stands in for the gaze, which acts itself.
  if (button->cardboard && button->pressedTime >= button->needPressTime) button->ButtonAction();
}

void MenuDriver::HoldEndlessGame() {
  auto* button = cr::FindObjectOfType<cr::EndlessGameButton>();
  if (!button) return;  // started: the menu is hidden
  // Set again each frame until the button can no longer be found, with no need for the mouse.
  button->pressed = true;
  if (button->cardboard && button->pressedTime >= button->needPressTime) button->StartGame();
}

}  // namespace scenes
