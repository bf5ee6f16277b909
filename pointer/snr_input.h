#pragma once
// The controller's buttons as a small state table fed by PointerPassing's button events,
// and its thumb stick. Get is true while a button is held; GetDown and GetUp report the
// change into "pressed" and "released" once each, to whichever caller asks first. A press
// that is released before anyone asks GetDown is never reported by it (GetUp still reports
// the release).
//
// The table has one entry for each single button (Menu, Home, A, B); None, Any and
// combinations of bits have none and read as not held. Events for other IDs are ignored.

#include <cstdint>
#include <map>

#include "platform/engine/math.h"

namespace cr {

class SnrInput {
 public:
  enum class Button : int32_t { None = 0, Menu = 1, Home = 2, A = 4, B = 8, Any = -1 };

  // Button event IDs.
  static constexpr int32_t kPressed = 2;
  static constexpr int32_t kReleased = 1;

  struct buttonState {
    int32_t currentState = 0;
    int32_t previousState = 0;
  };

  // Listens to PointerPassing::OnPressed and fills the table. Calling it again (every
  // PointerPassing start does) keeps the one table and the one subscription.
  static void Init();
  static void ButtonPressed(int32_t buttonID, int32_t eventID);

  static bool Get(Button button) { return GetResolvedButton(button); }
  static bool GetDown(Button button) { return GetResolvedButtonDown(button); }
  static bool GetUp(Button button) { return GetResolvedButtonUp(button); }
  static bool GetResolvedButton(Button button);
  static bool GetResolvedButtonDown(Button button);
  static bool GetResolvedButtonUp(Button button);

  // The stick as the controller reports it: x horizontal, y vertical.
  static Vec2 GetStickPos();

  static const std::map<int32_t, buttonState>& buttonsState() { return buttonsState_; }
  // Empties the table and drops the subscription.
  static void ResetForTests();

 private:
  static bool Edge(Button button, int32_t state);
  static inline std::map<int32_t, buttonState> buttonsState_;
};

}  // namespace cr
