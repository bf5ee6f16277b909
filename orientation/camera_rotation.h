#pragma once
// Puts the scene's older sensor fusion's rotation on its node each frame.

#include "platform/engine/engine.h"

namespace cr {

class SensorRotation;

class CameraRotation : public Behaviour {
 public:
  CR_TYPE_NAME(CameraRotation)

  void Start() override;
  void Update() override;

 private:
  Ref<SensorRotation> sensorRotation_;
};

}  // namespace cr
