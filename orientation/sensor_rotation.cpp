#include "orientation/sensor_rotation.h"

#include "calibration/t_pose_calibration.h"
#include "orientation/sensor_axes.h"
#include "platform/engine/engine.h"
#include "platform/sensors/motion_sensor_feed.h"
#include "platform/sensors/motion_sensors.h"

namespace cr {

void SensorRotation::Start() {
  Screen::SetSleepTimeout(kSleepNever);
  MotionSensors& sensors = MotionSensors::Instance();
  sensors.EnableCompass(true);
  sensors.EnableGyro(true);
  MotionSensorFeed::Of(engine()).SampleNow();
  if (auto* calibration = FindObjectOfType<TPoseCalibration>()) {
    calibration_ = Ref<TPoseCalibration>(calibration);
    calibration->onSuccess += Delegate<void(Quat)>::FromCallable(
        this, [this](Quat rotation) { SetBaseRotation(rotation); });
  }
}

void SensorRotation::OnDestroy() {
  if (auto* calibration = calibration_.Get()) calibration->onSuccess.RemoveTarget(this);
}

void SensorRotation::SetBaseRotation(Quat additionalRotation) {
  baseRotation = additionalRotation * Inverse(rotation);
}

void SensorRotation::FixedUpdate() {
  const float dt = Time::fixedDeltaTime();
  const MotionSensors& sensors = MotionSensors::Instance();
  magneticHeading = orientation::CompassInSceneAxes(sensors.CompassRawVector());
  gyroGravity = orientation::GravityInSceneAxes(sensors.Gravity());
  smoothedMagneticHeading = Slerp(smoothedMagneticHeading, magneticHeading, dampCoeffVectors);
  smoothedGravity = Slerp(smoothedGravity, gyroGravity, dampCoeffVectors);

  // Gravity x heading, as the main fusion has it: with the sensors' axes the other order
  // points backwards, and the compass would turn the view round.
  crossProd = glm::cross(smoothedGravity, smoothedMagneticHeading);
  crossProd = SqrMagnitude(crossProd) == 0 ? kForward : Normalized(crossProd);

  gyroRateUnbiased = orientation::RateInSceneAxesDegrees(sensors.RotationRateUnbiased());
  rotation = rotation * Euler(gyroRateUnbiased * dt);

  // Levelling: the components of the shortest turn from the measured down to (0, -1, 0)
  // serve as the pitch and roll of the correction, as this fusion always had them.
  const Quat f = FromToRotation(rotation * gyroGravity, kDown);
  rotation = Euler(f.x, 0, f.z) * rotation;

  const Quat target = orientation::ReferenceRotation(crossProd, gyroGravity);
  const float a = Angle(rotation, target);
  if (a > angleCorrectionOn) correctionOn = true;
  if (a < angleCorrectionOff) {
    correctionOn = false;
  } else if (correctionOn) {
    rotation = RotateTowards(rotation, target, a * dt * dampCoeffMag);
  }
  finalRotation = baseRotation * rotation;
}

}  // namespace cr
