#pragma once
// Aligns the view with the camera joint: the joint that some versions of the tracking
// software report for the headset itself (slot None of the skeleton). On the first frame
// with a current player the process decides, once, whether the tracking reports it (a
// confident joint whose orientation has a unit Y axis). If it does, each frame the view
// turns to the camera joint's orientation under the sensor tilt (Default platform: the VR
// camera; GearVR: the yaw correction node, at once for differences above 40 degrees and
// drifting in at 1 % per frame below), and every successful calibration recenters the
// controller library on the player. On IOS this node follows the older sensor fusion.
//
// The platform is GameVersion's; while it is unset none of the platform branches acts.

#include "platform/engine/engine.h"

namespace cr {

class SensorRotation;
class TPoseCalibration;

class CamRotation : public Behaviour {
 public:
  CR_TYPE_NAME(CamRotation)

  Ref<Node> headBase;
  Ref<Node> yCorrection;
  Ref<Node> vrCamera;
  // GearVR Camera settings
  Ref<Node> gearvrCamera;
  // IOS Camera settings
  Ref<SensorRotation> sensorRotation;

  // Whether the process has decided, and what.
  static inline bool versionChecked = false;
  static inline bool cameraJointVersion = false;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Recenters the controller library on the current player for a calibration rotation.
  void NativeRecenter(Quat rot);

  static void ResetForTests();

 private:
  void CheckVersion();
  void FollowCameraJoint();
  void CorrectGearVrYaw(Quat q);

  bool firstCheck_ = false;
  Ref<TPoseCalibration> calibration_;
};

}  // namespace cr
