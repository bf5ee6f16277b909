#include "platform/sensors/motion_sensors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace cr {
namespace {

constexpr float kRadToDeg = 57.29578f;

// The phone-to-scene conversions the head-orientation fusion applies to the readings.
glm::vec3 CompassToScene(glm::vec3 m) { return {-m.y, m.x, -m.z}; }
glm::vec3 GravityToScene(glm::vec3 g) { return {g.x, g.y, -g.z}; }
glm::vec3 RateToSceneDegrees(glm::vec3 r) { return glm::vec3(-r.x, -r.y, r.z) * kRadToDeg; }

// The rotation whose +Z is forward and whose +Y is as close to up as it can be (left-handed).
glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
  const glm::vec3 z = glm::normalize(forward);
  const glm::vec3 x = glm::normalize(glm::cross(up, z));
  const glm::vec3 y = glm::cross(z, x);
  return glm::quat_cast(glm::mat3(x, y, z));
}

glm::quat Euler(float pitch, float yaw, float roll) {
  return glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) *
         glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0)) *
         glm::angleAxis(glm::radians(roll), glm::vec3(0, 0, 1));
}

float AngleDegrees(glm::quat a, glm::quat b) {
  const glm::quat d = glm::inverse(a) * b;
  const float sinHalf = glm::length(glm::vec3(d.x, d.y, d.z));
  return glm::degrees(2.0f * std::atan2(sinHalf, std::abs(d.w)));
}

void ExpectNear(glm::vec3 a, glm::vec3 b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

MotionSensors& OnSensors(MotionSensors& s) {
  s.EnableGyro(true);
  s.EnableCompass(true);
  return s;
}

TEST(MotionSensors, GravityAtKnownOrientations) {
  struct Case {
    float pitch, yaw, roll;
    glm::vec3 phone;
  };
  // Level: down is the phone's -Y. Looking at the floor (pitch 90): down is the head's
  // forward, the phone's -Z. Rolled 90 degrees: down lies along the head's X axis.
  for (const Case& c : {Case{0, 0, 0, {0, -1, 0}},
                        {0, 123, 0, {0, -1, 0}},
                        {90, 0, 0, {0, 0, -1}},
                        {-90, 0, 0, {0, 0, 1}},
                        {0, 0, 90, {-1, 0, 0}}}) {
    MotionSensors sensors;
    OnSensors(sensors).Sample(Euler(c.pitch, c.yaw, c.roll), 1.0f / 60.0f);
    ExpectNear(sensors.Gravity(), c.phone, 1e-5f);
    EXPECT_NEAR(glm::length(sensors.Gravity()), 1.0f, 1e-5f);
  }
}

// Gravity and compass, turned into scene axes, give back the true head rotation the way the
// fusion's initial rotation is built: inverse(look rotation(gravity x compass, -gravity)).
TEST(MotionSensors, GravityAndCompassRecoverTheTrueOrientation) {
  for (glm::vec3 e : {glm::vec3(0, 0, 0), glm::vec3(0, 90, 0), glm::vec3(0, -135, 0),
                      glm::vec3(30, 45, 0), glm::vec3(-20, 170, 15)}) {
    MotionSensors sensors;
    const glm::quat head = Euler(e.x, e.y, e.z);
    OnSensors(sensors).Sample(head, 1.0f / 60.0f);
    const glm::vec3 g = GravityToScene(sensors.Gravity());
    const glm::vec3 m = CompassToScene(sensors.CompassRawVector());
    const glm::quat fused = glm::inverse(LookRotation(glm::cross(g, m), -g));
    EXPECT_LT(AngleDegrees(fused, head), 0.01f) << e.x << " " << e.y << " " << e.z;
  }
}

TEST(MotionSensors, RotationRateIsTheTurnBetweenSamplesInHeadAxes) {
  MotionSensors sensors;
  OnSensors(sensors);
  const float dt = 1.0f / 60.0f;
  sensors.Sample(Euler(20, 0, 0), dt);
  ExpectNear(sensors.RotationRateUnbiased(), glm::vec3(0), 0.0f);  // first sample: no rate

  // Yawing at 90 degrees per second while pitched: integrated the fusion's way
  // (rotation x Euler(rate x dt)) the readings track the true head.
  glm::quat integrated = Euler(20, 0, 0);
  for (int frame = 1; frame <= 60; ++frame) {
    const glm::quat head = Euler(0, 90.0f * frame * dt, 0) * Euler(20, 0, 0);
    sensors.Sample(head, dt);
    const glm::vec3 w = RateToSceneDegrees(sensors.RotationRateUnbiased());
    EXPECT_NEAR(glm::length(w), 90.0f, 0.05f);
    integrated = integrated * glm::angleAxis(glm::radians(glm::length(w) * dt), glm::normalize(w));
  }
  EXPECT_LT(AngleDegrees(integrated, Euler(0, 90, 0) * Euler(20, 0, 0)), 0.05f);

  // A pure yaw of a level head reads as (0, 90, 0) degrees per second in scene axes.
  MotionSensors level;
  OnSensors(level).Sample(Euler(0, 0, 0), dt);
  level.Sample(Euler(0, 90.0f * dt, 0), dt);
  ExpectNear(RateToSceneDegrees(level.RotationRateUnbiased()), glm::vec3(0, 90, 0), 0.01f);
}

TEST(MotionSensors, SwitchedOffSensorsReadZero) {
  MotionSensors sensors;
  sensors.Sample(Euler(10, 20, 30), 0.02f);
  sensors.Sample(Euler(10, 40, 30), 0.02f);
  ExpectNear(sensors.Gravity(), glm::vec3(0), 0.0f);
  ExpectNear(sensors.RotationRateUnbiased(), glm::vec3(0), 0.0f);
  ExpectNear(sensors.CompassRawVector(), glm::vec3(0), 0.0f);
  sensors.EnableGyro(true);
  EXPECT_GT(glm::length(sensors.Gravity()), 0.5f);
  ExpectNear(sensors.CompassRawVector(), glm::vec3(0), 0.0f);
  sensors.EnableCompass(true);
  EXPECT_GT(glm::length(sensors.CompassRawVector()), 10.0f);
}

TEST(MotionSensors, BiasAtRestAndNoiseStatisticsRepeatWithTheSeed) {
  MotionSensors still;
  OnSensors(still).SetGyroBias(glm::vec3(0.01f, -0.02f, 0.03f));
  still.Sample(glm::quat(1, 0, 0, 0), 0.02f);
  still.Sample(glm::quat(1, 0, 0, 0), 0.02f);
  ExpectNear(still.RotationRateUnbiased(), glm::vec3(-0.01f, 0.02f, 0.03f), 1e-6f);

  auto run = [](uint32_t seed) {
    MotionSensors s;
    OnSensors(s).SetNoise({0.05f, 0.01f, 2.0f});
    s.SetSeed(seed);
    glm::vec3 sum(0), squares(0);
    constexpr int kSamples = 4000;
    for (int i = 0; i < kSamples; ++i) {
      s.Sample(glm::quat(1, 0, 0, 0), 0.02f);
      const glm::vec3 d = s.Gravity() - glm::vec3(0, -1, 0);
      sum += d;
      squares += d * d;
    }
    const glm::vec3 mean = sum / float(kSamples);
    return std::pair{mean, glm::sqrt(squares / float(kSamples) - mean * mean)};
  };
  const auto [mean, deviation] = run(7);
  ExpectNear(mean, glm::vec3(0), 0.005f);
  ExpectNear(deviation, glm::vec3(0.05f), 0.005f);
  EXPECT_EQ(run(7).first, mean);
}

}  // namespace
}  // namespace cr
