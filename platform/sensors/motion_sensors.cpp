/*
 * Turns successive head orientations into gravity, rotation rate and compass readings. Sample
 * computes all three in head axes, adds bias and noise, then converts them to phone axes and
 * stores them. The switches act only in the getters, so they hide stored readings without stopping
 * the computation.
 */
#include "platform/sensors/motion_sensors.h"

#include <cmath>

#include "platform/core/log.h"

namespace cr {
namespace {

// A field of 50 microtesla dipping 60 degrees below the horizon, its horizontal part along +X.
constexpr float kFieldStrength = 50.0f;
constexpr float kFieldDipDegrees = 60.0f;
constexpr uint32_t kDefaultSeed = 20261223;

}  // namespace

MotionSensors::MotionSensors()
    : field_(kFieldStrength * std::cos(glm::radians(kFieldDipDegrees)),
             -kFieldStrength * std::sin(glm::radians(kFieldDipDegrees)), 0.0f),
      random_(kDefaultSeed) {}

MotionSensors& MotionSensors::Instance() {
  static MotionSensors instance;
  return instance;
}

void MotionSensors::EnableGyro(bool on) {
  if (on != gyroOn_) Log("Motion sensors: gyroscope {}", on ? "on" : "off");
  gyroOn_ = on;
}

void MotionSensors::EnableCompass(bool on) {
  if (on != compassOn_) Log("Motion sensors: compass {}", on ? "on" : "off");
  compassOn_ = on;
}

void MotionSensors::Reset() { havePrevious_ = false; }

void MotionSensors::Sample(const glm::quat& trueHead, float dt) {
  const glm::quat head = glm::normalize(trueHead);
  const glm::quat toHead = glm::inverse(head);

  glm::vec3 angular(0.0f);
  if (havePrevious_ && dt > 0.0f) {
    // The turn in head axes that takes the previous orientation to this one.
    glm::quat delta = glm::normalize(glm::inverse(previous_) * head);
    // q and -q are the same rotation, but a negative w would give an angle above 180 degrees: w =
    // -0.5 means 240 degrees, and flipped it means 120 the other way.
    if (delta.w < 0.0f) delta = -delta;  // the short way round
    const float sinHalf = glm::length(glm::vec3(delta.x, delta.y, delta.z));
    if (sinHalf > 1e-7f) {
      const float angle = 2.0f * std::atan2(sinHalf, delta.w);
      // Unit axis times angular speed: a 90 degree turn over 0.5 s gives angle 1.571, so about
      // 3.14 radians per second. The threshold above keeps a near-zero turn from dividing by zero.
      angular = glm::vec3(delta.x, delta.y, delta.z) / sinHalf * (angle / dt);
    }
  }
  previous_ = head;
  havePrevious_ = true;

  gravity_ = GravityToPhone(toHead * glm::vec3(0.0f, -1.0f, 0.0f) + Jitter(noise_.gravity));
  rate_ = RateToPhone(angular + bias_ + Jitter(noise_.rate));
  compass_ = CompassToPhone(toHead * field_ + Jitter(noise_.compass));
}

glm::vec3 MotionSensors::Gravity() const { return gyroOn_ ? gravity_ : glm::vec3(0.0f); }
glm::vec3 MotionSensors::RotationRateUnbiased() const { return gyroOn_ ? rate_ : glm::vec3(0.0f); }
glm::vec3 MotionSensors::CompassRawVector() const {
  return compassOn_ ? compass_ : glm::vec3(0.0f);
}

glm::vec3 MotionSensors::Jitter(float deviation) {
  if (deviation <= 0.0f) return glm::vec3(0.0f);
  // Separate statements fix the order of the draws; as constructor arguments their order would be
  // up to the compiler, and seeded runs could differ.
  const float x = normal_(random_);
  const float y = normal_(random_);
  const float z = normal_(random_);
  return glm::vec3(x, y, z) * deviation;
}

}  // namespace cr
