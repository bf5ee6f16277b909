#pragma once
// Recentres the headset when a calibration succeeds, so that the direction the player
// faces becomes forward. RecenterOnCalibration goes through the headset platform's own
// recenter; OnCalibRecenter through the engine's head tracking. Both end at the desktop
// headset stand-in here.

#include "platform/engine/engine.h"

namespace cr {

class TPoseCalibration;

// It lives as long as the calibration it listens to (on the calibration's surviving node);
// a later copy, as a reloaded scene brings, removes itself so that one success recentres
// once.
class RecenterOnCalibration : public Behaviour {
 public:
  CR_TYPE_NAME(RecenterOnCalibration)

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnCalibrationSuccess();

 private:
  Ref<TPoseCalibration> calibration_;
};

class OnCalibRecenter : public Behaviour {
 public:
  CR_TYPE_NAME(OnCalibRecenter)

  Ref<TPoseCalibration> tPoseCalibration;

  void OnEnable() override;
  void OnDisable() override;
  void OnCalibrationSuccess();
};

}  // namespace cr
