#pragma once
// The calibration step that fixes the room's forward direction: on every successful T-pose
// calibration it gives the head's orientation service the body's facing as the new room base
// rotation, which the service stores for the next runs. The calibration reports the body's
// facing in sensor space, where a player facing the sensor reads half a turn; with rotate180
// (the avatars' default) that is turned into scene space first.

#include "platform/engine/engine.h"

namespace cr {

class TPoseCalibration;

class RoomForwardOnCalibration : public Behaviour {
 public:
  CR_TYPE_NAME(RoomForwardOnCalibration)

  bool rotate180 = true;

  void Start() override;
  void OnDestroy() override;
  void OnCalibrationSuccess(Quat rotation);

 private:
  Ref<TPoseCalibration> calibration_;
};

}  // namespace cr
