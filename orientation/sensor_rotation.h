#pragma once
// The older fusion of the same phone sensors, run in the physics step: the gyroscope turns
// the rotation, gravity levels it fully every step, and the compass rotates it towards the
// gravity-and-compass reference by a share of the deviation per second once the deviation
// exceeds angleCorrectionOn degrees, until it is within angleCorrectionOff. Its base rotation
// comes from each successful T-pose calibration (the whole rotation, not only its yaw) and
// is not stored.

#include "platform/engine/engine.h"

namespace cr {

class TPoseCalibration;

class SensorRotation : public Behaviour {
 public:
  CR_TYPE_NAME(SensorRotation)

  Vec3 magneticHeading{0, 0, 0};
  Vec3 gyroGravity{0, -1, 0};
  Vec3 gyroRateUnbiased{0, 0, 0};  // degrees per second, scene axes
  Vec3 crossProd{0, 0, 0};
  Vec3 smoothedMagneticHeading{0, 0, 0};
  Vec3 smoothedGravity{0, 0, 0};
  float dampCoeffVectors = 0.1f;  // interpolation factor per step
  float dampCoeffMag = 1.0f;      // share of the deviation corrected per second
  float angleCorrectionOn = 15.0f;
  float angleCorrectionOff = 3.0f;
  bool correctionOn = false;
  Quat baseRotation = kIdentity;
  Quat rotation = kIdentity;
  Quat finalRotation = kIdentity;

  Quat Rotation() const { return finalRotation; }
  void SetBaseRotation(Quat additionalRotation);

  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  Ref<TPoseCalibration> calibration_;
};

}  // namespace cr
