#pragma once
// The body-to-scene calibration the avatars place joints with: the sensor's tilt, the
// torso's position at calibration time and the height of the sensor above the floor.
// The values are process-wide and kept until the next successful calibration. The first
// CalibrationInfo survives scene changes; a later copy, as a reloaded scene brings, removes
// itself.

#include <memory>

#include "platform/engine/engine.h"
#include "tracking/model/model.h"

namespace cr {

class TPoseCalibration;

class CalibrationInfo : public Behaviour {
 public:
  CR_TYPE_NAME(CalibrationInfo)

  // Settings. Floor height tracking requires enabled UserTracker module (in VelkoraManager
  // component).
  bool useCalibrationSensorOrientation = false;
  bool trackFloorHeight = false;

  static Quat SensorOrientation();
  static Vec3 TorsoCalibrationPos();
  static bool Calibrated();
  static float FloorHeight();
  static Quat SensorOrientationMarker();

  static void SetSensorHeightManually(float newHeight);
  static void OnMarkerCorrectionEvent(Quat newSensorOrientation);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // The reaction to a successful calibration (public for the tests' fixtures).
  void OnCalibrationSuccess();

  static void ResetForTests();

 private:
  Ref<TPoseCalibration> calibration_;
  std::shared_ptr<velkora::UserFrame> userFrame_;
  bool listening_ = false;
};

}  // namespace cr
