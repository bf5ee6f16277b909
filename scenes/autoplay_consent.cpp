/*
 * Works through the consent window one paced click at a time. Update first releases the button of
 * an earlier click, then counts down while the window shows, then acts on the current step.
 * ClickOn only queues input, so the result of a click is read from the controls in a later update.
 */
#include "scenes/autoplay_consent.h"

#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/render/ui.h"

namespace scenes {

bool AutoplayConsent::ClickOn(const char* name) {
  const cr::Node* node = engine().Find(name);
  const auto* area = node ? node->GetComponent<cr::UIImage>() : nullptr;
  if (area == nullptr || !node->activeInHierarchy()) return false;
  const cr::Vec4 r = area->rect;
  cr::InputState& input = engine().input();
  // The rect is used as x, y, width and height: {100, 40, 200, 60} puts the pointer at (200, 70).
  input.QueuePointer({r.x + r.z / 2, r.y + r.w / 2});
  input.QueueButton(0, true);
  buttonDown_ = true;
  return true;
}

void AutoplayConsent::Update() {
  // Stands before the early returns below, so the button is released even when the press has
  // closed the window.
  if (buttonDown_) {  // a click is a press and, a frame later, a release
    engine().input().QueueButton(0, false);
    buttonDown_ = false;
  }
  const cr::Node* window = engine().Find("PrivacyWindow");
  if (step_ >= 2 || window == nullptr || !window->activeInHierarchy()) return;
  wait_ -= cr::Time::unscaledDeltaTime();
  if (wait_ > 0) return;
  wait_ = kBetweenClicks;
  if (step_ == 0) {
    const cr::Node* row = engine().Find("AgreeToggle");
    const auto* toggle = row ? row->GetComponent<cr::UIToggle>() : nullptr;
    // The step moves on only when the toggle reads as on, so a click that did not take is
    // repeated, and a toggle already on is not clicked again.
    if (toggle != nullptr && toggle->isOn()) {
      step_ = 1;
    } else if (ClickOn("AgreeToggle")) {
      Decide("consent", "tick the agreement");
    }
    return;
  }
  const cr::Node* accept = engine().Find("AcceptButton");
  const auto* button = accept ? accept->GetComponent<cr::UIButton>() : nullptr;
  if (button == nullptr || !button->interactable) {
    step_ = 0;  // the tick did not take: again
    return;
  }
  if (ClickOn("AcceptButton")) {
    Decide("consent", "accept the consent");
    step_ = 2;
  }
}

}  // namespace scenes
