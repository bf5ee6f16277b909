/*
 * Poses the controller model from two sources: highlights change on button events, received only
 * between enable and disable, while the stick is polled from SnrInput each frame.
 */
#include "pointer/pointer_visuals.h"

#include "pointer/pointer_passing.h"
#include "pointer/snr_input.h"

namespace cr {

void PointerVisuals::OnEnable() {
  if (buttons.empty()) {
    buttons[static_cast<int32_t>(SnrInput::Button::Menu)] = menuButton;
    buttons[static_cast<int32_t>(SnrInput::Button::Home)] = homeButton;
    buttons[static_cast<int32_t>(SnrInput::Button::A)] = buttonA;
    buttons[static_cast<int32_t>(SnrInput::Button::B)] = buttonB;
  }
  // OnDisable builds this same binding to remove it, so both must name the same method and object.
  PointerPassing::OnPressed +=
      PointerPassing::ClickAction::Bind<&PointerVisuals::ButtonPressed>(this);
}

void PointerVisuals::OnDisable() {
  PointerPassing::OnPressed -=
      PointerPassing::ClickAction::Bind<&PointerVisuals::ButtonPressed>(this);
}

void PointerVisuals::ButtonPressed(int32_t buttonID, int32_t eventID) {
  auto it = buttons.find(buttonID);
  if (it == buttons.end()) return;
  if (Node* highlight = it->second.Get()) {
    highlight->transform().SetLocalScale(Vec3(eventID == SnrInput::kPressed ? 1.0f : 0.0f));
  }
}

Vec3 PointerVisuals::StickAngles(Vec2 stickPos) const {
  // With the default angles, a stick at (0.5, -1) gives (8, 0, -106).
  return {stickPos.x * maxAngleStick, 0, baseZStick + stickPos.y * maxAngleStick};
}

void PointerVisuals::Update() {
  if (Node* s = stick.Get())
    s->transform().SetLocalEulerAngles(StickAngles(SnrInput::GetStickPos()));
}

}  // namespace cr
