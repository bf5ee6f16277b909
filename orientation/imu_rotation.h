#pragma once
// The head's orientation service: one object for the whole process that fuses the phone's
// gyroscope, gravity and compass into the head rotation every frame and prefixes it with the
// room base rotation. The base rotation (yaw only) fixes where the room's forward direction
// lies; it is kept in the tracking engine's configuration under "Cookies.RoomBaseRotation",
// so it survives a restart of the program.
//
// Each frame the gyroscope turns the rotation; gravity pulls its pitch and roll towards the
// measured down at slerpRotationsCoeff per second; the compass pulls it towards the
// gravity-and-compass reference, only while the head turns faster than
// magneticCorrectionMinAngularVelocity, where the pull is not seen. Once the rotation
// deviates by more than magneticCorrectionMinAngleOn degrees the pull is strong
// (slerpRotationsCoeff per second) until it is back within magneticCorretcionMaxAngleOff;
// below that switch it is slow (magneticDriftCoeff per second), so that the gyroscope's
// leftover bias and a noisy first reading never build up a yaw error that the strong pull
// would only catch at its switch. A coefficient of 0 leaves small deviations alone.
//
// Start runs in two steps: it registers the singleton (a later copy removes itself), keeps
// the screen awake and switches the compass and the gyroscope on; one frame later it loads
// the base rotation and sets the rotation from gravity and the compass alone. Without any
// tracking runtime (the game without the depth sensor) nothing is stored, and the start
// goes on to set the rotation. A failed load (a read that fails, a stored value that does
// not decode) ends the start there; the fusion goes on from what it has integrated.

#include <string>

#include "platform/engine/engine.h"

namespace cr {

class IMURotation : public Behaviour {
 public:
  CR_TYPE_NAME(IMURotation)

  static constexpr const char* ROOM_BASE_ROTATION = "Cookies.RoomBaseRotation";

  Vec3 magneticHeading{0, 0, 0};
  Vec3 gyroGravity{0, -1, 0};
  Vec3 gyroRateUnbiased{0, 0, 0};  // radians per second, phone axes
  Vec3 crossProd{0, 0, 0};
  Vec3 smoothedMagneticHeading{0, 0, 0};
  Vec3 smoothedGravity{0, 0, 0};
  float slerpVectorsCoeff = 20.0f;   // 1/s
  float slerpRotationsCoeff = 0.5f;  // 1/s
  Quat baseRotation = kIdentity;
  Quat rotation = kIdentity;
  Quat finalRotation = kIdentity;
  bool magneticCorrection = true;
  bool correctionOn = false;
  float magneticCorrectionMinAngleOn = 20.0f;          // degrees
  float magneticCorretcionMaxAngleOff = 3.0f;          // degrees
  float magneticCorrectionMinAngularVelocity = 10.0f;  // degrees per second
  float magneticDriftCoeff = 0.15f;                    // 1/s, below the switch

  // The one in the loaded scenes, or a new one on a node "IMURotation"; kept across scenes.
  static IMURotation& Instance();
  // The registered singleton, or null; never creates one.
  static IMURotation* Registered();

  Quat Rotation() const { return finalRotation; }

  // Sets the room base rotation so that the present head rotation reads as
  // additionalRotation in yaw, and stores it.
  void SetBaseRotation(Quat additionalRotation);
  // Reads the stored base rotation (keeping only its yaw); an empty value changes nothing.
  // Throws what the tracking runtime or the decoding throws.
  void LoadBaseRotation();
  void SaveBaseRotation();
  // Sets the rotation from gravity and the compass alone.
  void InitRotation();

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // The text of a rotation in the log: four components with one decimal, "(x, y, z, w)".
  static std::string Describe(Quat q);

 private:
  Routine StartSteps();
  void ReadSensors();
  void SmoothVectors(float dt);
  void UpdateReference();
  void IntegrateGyro(float dt);
  void CorrectGravity(float dt);
  void CorrectHeading(float dt);
};

}  // namespace cr
