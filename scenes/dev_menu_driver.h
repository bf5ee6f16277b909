#pragma once
// The development driver of the 3D menu buttons (only in runs started with --dev), until
// hands and gaze press them: the primary mouse button held on a button counts as a hand's
// contact with it (in no-sensor mode, where a held button does not act, it stands in for
// the gaze and runs the button's action once the hold is complete). With autoStart (--auto-wave) it
// holds the endless game's button until the game starts; in no-sensor mode, where a held button
// does not act, it starts the game once the hold is complete, as the gaze controller does.

#include "platform/engine/behaviour.h"

namespace scenes {

class MenuDriver : public cr::Behaviour {
  CR_TYPE_NAME(MenuDriver)
 public:
  bool autoStart = false;

  void Update() override;

 private:
  void PressUnderPointer();
  void HoldEndlessGame();
};

}  // namespace scenes
