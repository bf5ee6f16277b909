#pragma once
// The phone's motion sensors on a desktop machine: gravity, the unbiased rotation rate and
// the compass's raw vector, derived from the head's true orientation each frame and reported
// in the phone's own axes, as the phone's sensor services report them.
//
// Axes. A head rotation R turns head-local vectors into room vectors (left-handed, +Y up,
// +Z forward). In head-local "scene" axes the readings are
//   gravity  G = R^-1 (0, -1, 0)                 (in g, length 1)
//   compass  M = R^-1 field                      (microtesla)
//   rate     W = angular velocity in head axes   (radians per second)
// and the phone reports them in its own axes, which relate to those as
//   gravity (g.x, g.y, -g.z) = G,  compass (-m.y, m.x, -m.z) = M,  rate (-r.x, -r.y, r.z) = W.
//
// The room's magnetic field defaults to a horizontal part along +X with a downward dip: the
// reference direction gravity x field then points along +Z, the room's forward, so a head at
// rest facing forward reads a compass heading that agrees with its true yaw.
//
// Noise is Gaussian with settable deviations from a seeded generator, so runs repeat; the
// gyro bias is what the host's bias estimate leaves in the unbiased rate.

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <random>

namespace cr {

class MotionSensors {
 public:
  struct Noise {
    float gravity = 0.0f;  // standard deviation per axis, g
    float rate = 0.0f;     // standard deviation per axis, radians per second
    float compass = 0.0f;  // standard deviation per axis, microtesla
  };

  MotionSensors();
  MotionSensors(const MotionSensors&) = delete;
  MotionSensors& operator=(const MotionSensors&) = delete;

  // The process-wide sensors, both switched off.
  static MotionSensors& Instance();

  // Switches, as the host's sensor services have them. A switched-off sensor reads zero:
  // the gyroscope switch covers gravity and the rotation rate, the compass switch the compass.
  void EnableGyro(bool on);
  void EnableCompass(bool on);
  bool GyroEnabled() const { return gyroOn_; }
  bool CompassEnabled() const { return compassOn_; }

  // Takes the head's true orientation at the end of a frame of dt seconds and produces that
  // frame's readings. The rate is the turn from the previous sample over dt (zero on the first
  // sample, after Reset, and when dt is not positive).
  void Sample(const glm::quat& trueHead, float dt);
  // Forgets the previous orientation, so the next sample reads no rotation rate.
  void Reset();

  // The readings of the last sample, phone axes.
  glm::vec3 Gravity() const;
  glm::vec3 RotationRateUnbiased() const;
  glm::vec3 CompassRawVector() const;

  // What a phone's sensors have: a little noise on every axis and, on the rate, the bias
  // that the host's online estimate leaves (about 0.005 degrees per second about the
  // vertical). A new MotionSensors is noiseless until told.
  static Noise PhoneNoise() { return {.gravity = 0.004f, .rate = 0.004f, .compass = 0.4f}; }
  static glm::vec3 PhoneGyroBias() { return {4e-4f, 8e-5f, -3e-4f}; }
  void UsePhoneCharacteristics() {
    SetNoise(PhoneNoise());
    SetGyroBias(PhoneGyroBias());
  }

  void SetNoise(const Noise& noise) { noise_ = noise; }
  const Noise& GetNoise() const { return noise_; }
  // Bias added to every rate reading, head axes as in W above, radians per second.
  void SetGyroBias(const glm::vec3& bias) { bias_ = bias; }
  const glm::vec3& GyroBias() const { return bias_; }
  void SetSeed(uint32_t seed) { random_.seed(seed); }
  // The room's magnetic field, room axes, microtesla.
  void SetMagneticField(const glm::vec3& field) { field_ = field; }
  const glm::vec3& MagneticField() const { return field_; }

  // The conversions between head-local scene axes and phone axes (see the top of this file).
  static glm::vec3 GravityToPhone(const glm::vec3& scene) { return {scene.x, scene.y, -scene.z}; }
  static glm::vec3 CompassToPhone(const glm::vec3& scene) { return {scene.y, -scene.x, -scene.z}; }
  static glm::vec3 RateToPhone(const glm::vec3& scene) { return {-scene.x, -scene.y, scene.z}; }

 private:
  glm::vec3 Jitter(float deviation);

  bool gyroOn_ = false;
  bool compassOn_ = false;
  bool havePrevious_ = false;
  glm::quat previous_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 gravity_{0.0f};
  glm::vec3 rate_{0.0f};
  glm::vec3 compass_{0.0f};
  Noise noise_;
  glm::vec3 bias_{0.0f};
  glm::vec3 field_;
  std::mt19937 random_;
  std::normal_distribution<float> normal_{0.0f, 1.0f};
};

}  // namespace cr
