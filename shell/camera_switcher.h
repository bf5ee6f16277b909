#pragma once
// Switches a scene between its two-camera rig and its one-camera rig. The mode is
// class-wide and outlives scene changes, so a later scene with a switcher starts in the
// mode last chosen.

#include "platform/engine/behaviour.h"

namespace cr {

class CameraSwitcher : public Behaviour {
  CR_TYPE_NAME(CameraSwitcher)
 public:
  static inline bool oneCameraMode = false;

  Ref<Node> twoCamera1;
  Ref<Node> twoCamera2;
  Ref<Node> oneCamera;

  void Awake() override;

  // The scene's controls.
  void SwitchEnvOneCam(bool oneCamMode);
  void FastSwitchEnvOneCam();
};

}  // namespace cr
