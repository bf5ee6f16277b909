#pragma once
// Puts the head's orientation service's rotation on its node (the camera rig) after all
// per-frame updates.

#include "platform/engine/engine.h"

namespace cr {

class IMURotation;

class IMURotationFollower : public Behaviour {
 public:
  CR_TYPE_NAME(IMURotationFollower)

  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  Ref<IMURotation> imuRotation_;
  bool holdsCamera_ = false;
};

}  // namespace cr
