/*
 * Runs the hold-to-press cycle of the menu buttons. Each physics step clears the pressed flag and
 * contacts set it again, so the frame update sees whether the button is still touched. That update
 * adds up the held time and calls ButtonAction, through which the subclasses quit or swap the menu
 * for the nodes they switch on.
 */
#include "shell/menu_button.h"

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "shell/game_version.h"

namespace cr {

void MenuButton::Start() {
  GameVersion::GetData();
  cardboard = !GameVersion::usedSensaro;
  if (material) material->SetColor(Material::kEmission, startColor);
}

// Contacts of this step set it again.
void MenuButton::FixedUpdate() { pressed = false; }

void MenuButton::OnTriggerStay(ColliderBase&) { pressed = true; }

void MenuButton::OnCollisionStay(const Collision&) { pressed = true; }

void MenuButton::Update() {
  if (!pressed) {
    if (material) material->SetColor(Material::kEmission, startColor);
    pressedTime = 0;
    heldSeconds_ = 0;
    return;
  }
  if (material) {
    const float blend = PingPong(Time::time(), lerpColorSpeed);
    // Blends from the current colour, not from startColor, so the small factor (0 to 0.05 by
    // default) adds up over the frames of a hold.
    material->SetColor(Material::kEmission,
                       Color::Lerp(material->GetColor(Material::kEmission), finishColor, blend));
  }
  // Someone else (the gaze controller) may have set the time.
  if (static_cast<float>(heldSeconds_) != pressedTime) heldSeconds_ = pressedTime;
  heldSeconds_ += Time::deltaTime();
  // The next frame compares against this rounded copy, so heldSeconds_ keeps its extra precision
  // unless something else wrote pressedTime.
  pressedTime = static_cast<float>(heldSeconds_);
  if (pressedTime >= needPressTime && !cardboard) ButtonAction();
}

void ExitButton::ExitGame() {
  Log("Exit Game");
  Application::Quit();
}

void EndlessGameButton::StartGame() {
  for (const Ref<Node>& node : enableOnStart) {
    if (Node* n = node.Get()) n->SetActive(true);
  }
  if (Node* parent = node().parent()) parent->SetActive(false);
}

void TutorialButton::ButtonAction() {
  if (auto* box = GetComponent<ColliderBox>()) box->SetEnabled(false);
  StartTutorial();
}

void TutorialButton::StartTutorial() {
  Log("Start Tutorial");
  for (const Ref<Node>& node : enableOnStart) {
    if (Node* n = node.Get()) n->SetActive(true);
  }
  if (Node* parent = node().parent()) parent->SetActive(false);
}

}  // namespace cr
