#pragma once
// The development driver of the game levels (only in runs started with --dev): the key W
// pushes the wave button, and with --auto-wave the button is pushed whenever the game waits
// for it, so a level plays itself before gaze and hands exist.

#include "platform/engine/behaviour.h"

namespace scenes {

struct DevOptions {
  bool dev = false;         // the program runs as the development editor
  bool autoWave = false;    // push the wave button whenever the game waits
  bool autoTowers = false;  // buy and place towers whenever the gold allows (auto_tower_driver.h)
};
// The options of this run (set by the program's hooks, read by the level builders).
DevOptions& CurrentDevOptions();

class WaveButtonDriver : public cr::Behaviour {
  CR_TYPE_NAME(WaveButtonDriver)
 public:
  bool autoWave = false;
  int pushes = 0;  // pushes handed to the button

  void Update() override;
};

}  // namespace scenes
