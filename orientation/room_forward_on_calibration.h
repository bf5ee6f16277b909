#pragma once
// The calibration step that fixes the room's forward direction: on every successful T-pose
// calibration it gives the head's orientation service the body's facing as the new room base
// rotation, which the service stores for the next runs. A player squarely facing the sensor
// faces the room's forward (+Z).

#include "platform/engine/engine.h"

namespace cr {

class TPoseCalibration;

class RoomForwardOnCalibration : public Behaviour {
 public:
  CR_TYPE_NAME(RoomForwardOnCalibration)

  void Start() override;
  void OnDestroy() override;
  void OnCalibrationSuccess(Quat rotation);

 private:
  Ref<TPoseCalibration> calibration_;
};

}  // namespace cr
