/*
 * Turns button events into state that can be polled. ButtonPressed shifts the current state into
 * the previous one, Edge compares the two and evens them out once it has answered, and the held
 * test reads without changing anything. The stick is not stored but asked from the bridge on each
 * call.
 */
#include "pointer/snr_input.h"

#include "pointer/pointer_passing.h"
#include "tracking/controller/controller.h"

namespace cr {
namespace {

using ButtonHandler = Delegate<void(int32_t, int32_t)>;

ButtonHandler Handler() { return ButtonHandler::Bind<&SnrInput::ButtonPressed>(); }

}  // namespace

void SnrInput::Init() {
  if (!PointerPassing::OnPressed.Contains(Handler())) PointerPassing::OnPressed += Handler();
  // An entry that exists keeps its state when Init runs again.
  for (int32_t id : {1, 2, 4, 8}) buttonsState_.try_emplace(id);
}

void SnrInput::ButtonPressed(int32_t buttonID, int32_t eventID) {
  auto it = buttonsState_.find(buttonID);
  if (it == buttonsState_.end()) return;
  it->second.previousState = it->second.currentState;
  it->second.currentState = eventID;
}

bool SnrInput::GetResolvedButton(Button button) {
  auto it = buttonsState_.find(static_cast<int32_t>(button));
  return it != buttonsState_.end() && it->second.currentState == kPressed;
}

bool SnrInput::Edge(Button button, int32_t state) {
  auto it = buttonsState_.find(static_cast<int32_t>(button));
  if (it == buttonsState_.end()) return false;
  buttonState& s = it->second;
  // After a press the states are previous 0, current 2: the first GetDown is true and makes both
  // 2, so the next is false.
  if (s.currentState != state || s.currentState == s.previousState) return false;
  s.previousState = s.currentState;
  return true;
}

bool SnrInput::GetResolvedButtonDown(Button button) { return Edge(button, kPressed); }
bool SnrInput::GetResolvedButtonUp(Button button) { return Edge(button, kReleased); }

Vec2 SnrInput::GetStickPos() {
  float x = 0, y = 0;
  velkora::PublicNativeImporter::velkora_getStickPosition(x, y);
  return {x, y};
}

void SnrInput::ResetForTests() {
  PointerPassing::OnPressed.Remove(Handler());
  buttonsState_.clear();
}

}  // namespace cr
