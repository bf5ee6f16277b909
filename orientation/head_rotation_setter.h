#pragma once
// Corrects the yaw of a head rig once per successful calibration: the correction node turns
// so that the gaze points, in yaw, where the calibration says the body faces.

#include "platform/engine/engine.h"

namespace cr {

class TPoseCalibration;

class HeadRotationSetter : public Behaviour {
 public:
  CR_TYPE_NAME(HeadRotationSetter)

  Ref<Node> headBasisTransform;
  Ref<Node> yAxisCorrectionTransform;
  Ref<Node> gazeDirectionTransform;

  void Start() override;
  void OnDestroy() override;
  void OnCalibrationSuccess(Quat rotation);

 private:
  Ref<TPoseCalibration> calibration_;
};

}  // namespace cr
