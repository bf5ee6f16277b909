/*
 * Keeps one head rotation by integrating the gyroscope and pulling the drift out with gravity and
 * the compass. Update runs the steps in a fixed order: readings, smoothing, the reference
 * direction, gyro turn, gravity pull and the optional compass pull, with later steps using what
 * earlier ones left in the fields. StartSteps claims the singleton slot, turns the sensors on and,
 * a frame later, loads the base and sets the rotation afresh.
 */
#include "orientation/imu_rotation.h"

#include <fmt/format.h>

#include <exception>
#include <string>

#include "orientation/base_rotation_text.h"
#include "orientation/sensor_axes.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/sensors/motion_sensor_feed.h"
#include "platform/sensors/motion_sensors.h"
#include "tracking/model/exceptions.h"
#include "tracking/runtime/velkora.h"

namespace cr {
namespace {

using orientation::kRadToDeg;

Ref<IMURotation>& Singleton() {
  static Ref<IMURotation> instance;
  return instance;
}

}  // namespace

IMURotation* IMURotation::Registered() { return Singleton().Get(); }

IMURotation& IMURotation::Instance() {
  if (auto* known = Registered()) return *known;
  IMURotation& found = FindOrCreateSingleton<IMURotation>();
  found.engine().DontDestroyOnLoad(found.node().root());
  return found;
}

std::string IMURotation::Describe(Quat q) {
  return fmt::format("({:.1f}, {:.1f}, {:.1f}, {:.1f})", q.x, q.y, q.z, q.w);
}

void IMURotation::Start() { StartRoutine(StartSteps()); }

Routine IMURotation::StartSteps() {
  if (Registered() == nullptr) {
    Singleton() = Ref<IMURotation>(this);
  } else if (Registered() != this) {
    Destroy(this);
    co_return;
  }
  engine().DontDestroyOnLoad(node().root());
  Screen::SetSleepTimeout(kSleepNever);
  MotionSensors& sensors = MotionSensors::Instance();
  sensors.EnableCompass(true);
  sensors.EnableGyro(true);
  MotionSensorFeed::Of(engine()).SampleNow();
  co_await NextFrame();
  try {
    LoadBaseRotation();
  } catch (const velkora::ModuleNotInitializedException&) {
    // No tracking runtime at all, as in the game without the depth sensor: there is nothing
    // stored to read, and the view still starts from gravity and the compass.
    Log("IMURotation: no tracking runtime, so no stored room base rotation; the room's "
        "forward is the compass's");
  } catch (const std::exception& e) {
    LogError(std::string("IMURotation: no room base rotation loaded (") + e.what() +
             "); the view turns from where it started");
    co_return;
  }
  InitRotation();
  // Followers read the result after this frame's updates, so it shows in this very frame.
  finalRotation = baseRotation * rotation;
  Log(fmt::format("Room forward: base yaw {:.1f} degrees",
                  DeltaAngle(0, EulerAngles(baseRotation).y)));
}

void IMURotation::OnDestroy() {
  // A removed duplicate must not clear the slot or switch off sensors the registered object still
  // reads.
  if (Registered() != this) return;
  Singleton() = {};
  MotionSensors& sensors = MotionSensors::Instance();
  sensors.EnableCompass(false);
  sensors.EnableGyro(false);
}

void IMURotation::LoadBaseRotation() {
  Log("Loading baseRotation (velkora.Velkora.GetConfigValue(ROOM_BASE_ROTATION))");
  const std::string stored = velkora::Velkora::GetConfigValue(ROOM_BASE_ROTATION);
  Log("Config value: " + stored);
  if (stored.empty()) return;
  baseRotation = orientation::YawOnly(orientation::DecodeBaseRotation(stored));
  Log("baseRotation: " + Describe(baseRotation));
}

void IMURotation::SaveBaseRotation() {
  Log("Saving baseRotation (velkora.Velkora.SetConfigValue(ROOM_BASE_ROTATION, val))");
  velkora::Velkora::SetConfigValue(ROOM_BASE_ROTATION,
                                   orientation::EncodeBaseRotation(baseRotation));
}

void IMURotation::SetBaseRotation(Quat additionalRotation) {
  // Solves base * rotation = additional for the base: with the head at yaw 30 and a wanted yaw of
  // 90, the base becomes yaw 60. finalRotation follows at the next Update.
  baseRotation = orientation::YawOnly(additionalRotation * Inverse(rotation));
  SaveBaseRotation();
}

// The reference direction here is gravity x heading, the order the per-frame step uses: the
// opposite order would start the view half a turn away from the compass.
void IMURotation::InitRotation() {
  ReadSensors();
  // Taking the raw readings as the filters' state drops whatever they held, so the reference does
  // not lag behind the first pose.
  smoothedMagneticHeading = magneticHeading;
  smoothedGravity = gyroGravity;
  UpdateReference();
  rotation = orientation::ReferenceRotation(crossProd, gyroGravity);
}

void IMURotation::Update() {
  const float dt = Time::unscaledDeltaTime();
  ReadSensors();
  SmoothVectors(dt);
  UpdateReference();
  IntegrateGyro(dt);
  CorrectGravity(dt);
  if (magneticCorrection) CorrectHeading(dt);
  finalRotation = baseRotation * rotation;
}

void IMURotation::ReadSensors() {
  const MotionSensors& sensors = MotionSensors::Instance();
  magneticHeading = orientation::CompassInSceneAxes(sensors.CompassRawVector());
  gyroGravity = orientation::GravityInSceneAxes(sensors.Gravity());
}

void IMURotation::SmoothVectors(float dt) {
  // At 20 per second a 0.02 s frame moves 0.4 of the way; from 0.05 s on the clamp makes it the
  // raw reading.
  const float t = Clamp01(slerpVectorsCoeff * dt);
  smoothedMagneticHeading = Slerp(smoothedMagneticHeading, magneticHeading, t);
  smoothedGravity = Slerp(smoothedGravity, gyroGravity, t);
}

void IMURotation::UpdateReference() {
  crossProd = Normalized(glm::cross(smoothedGravity, smoothedMagneticHeading));
  // Gravity and heading that are parallel, or a zero reading, define no horizontal direction;
  // forward stands in so the look rotation gets a usable one.
  if (crossProd == kZero) crossProd = kForward;
}

void IMURotation::IntegrateGyro(float dt) {
  const Vec3 w =
      orientation::RateInSceneAxesDegrees(MotionSensors::Instance().RotationRateUnbiased());
  // Multiplying on the right applies the turn in the head's own axes; 50 degrees per second over
  // 0.02 s is 1 degree.
  rotation = rotation * Euler(w * dt);
}

void IMURotation::CorrectGravity(float dt) {
  // v is measured gravity carried into the scene; a level result is (0, -1, 0) and makes both
  // angles 0. For v = (0, -0.94, 0.34) the pitch correction is about 20 degrees. The correction
  // has no yaw part.
  const Vec3 v = rotation * gyroGravity;
  const Quat tilt =
      Euler(std::atan2(v.z, -v.y) * kRadToDeg, 0, std::atan2(-v.x, -v.y) * kRadToDeg) * rotation;
  rotation = Slerp(rotation, tilt, slerpRotationsCoeff * dt);
}

void IMURotation::CorrectHeading(float dt) {
  const Quat target = orientation::ReferenceRotation(crossProd, gyroGravity);
  const float a = Angle(rotation, target);
  // Between the two limits the flag keeps its value: 25 degrees sets it, 10 on the way back leaves
  // it set, 2 clears it. It is updated ahead of the speed test, so it follows the deviation even
  // while the head is still.
  if (a > magneticCorrectionMinAngleOn) correctionOn = true;
  if (a < magneticCorretcionMaxAngleOff) correctionOn = false;
  gyroRateUnbiased = MotionSensors::Instance().RotationRateUnbiased();
  if (glm::length(gyroRateUnbiased) <= magneticCorrectionMinAngularVelocity * kDeg2Rad) return;
  const float coeff = correctionOn ? slerpRotationsCoeff : magneticDriftCoeff;
  rotation = Slerp(rotation, target, Clamp01(dt * coeff));
}

}  // namespace cr
