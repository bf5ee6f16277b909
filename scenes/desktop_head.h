#pragma once
// The player's head on a desktop machine. The headset holds the head's true orientation
// (turned by the window's mouse, or by a test); each frame, after the updates, this
// behaviour samples the phone's motion sensors from it and turns its own node (the camera
// rig) to the orientation the headset reports, with the yaw of the last recenter removed.
//
// On a phone the orientation service switches the gyroscope and compass on; in a scene
// without one this behaviour does it, so that gravity reads true while it lives.

#include "platform/engine/engine.h"

namespace scenes {

class DesktopHead : public cr::Behaviour {
 public:
  CR_TYPE_NAME(DesktopHead)

  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;
};

}  // namespace scenes
