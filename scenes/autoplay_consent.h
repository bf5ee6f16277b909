#pragma once
// The autoplay player at the consent gate: once the consent window shows, it reads for a
// moment, clicks the agreement's row and then the accept button with the mouse, as a person
// does. A gate that passes on by itself (consent kept from an earlier run) needs nothing.

#include "scenes/autoplay_player.h"

namespace scenes {

class AutoplayConsent : public AutoplayPlayer {
  CR_TYPE_NAME(AutoplayConsent)
 public:
  static constexpr float kReadingTime = 1.0f;  // seconds before the first click
  static constexpr float kBetweenClicks = 0.5f;

  void Update() override;

 private:
  // Presses the primary button over the middle of the named control; false without it.
  bool ClickOn(const char* node);

  float wait_ = kReadingTime;
  bool buttonDown_ = false;
  int step_ = 0;  // 0 agree, 1 accept, 2 done
};

}  // namespace scenes
