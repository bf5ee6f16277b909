/*
 * Feeds the head's orientation to the process-wide motion sensors, from one system per engine that
 * is created on demand.
 */
#include "platform/sensors/motion_sensor_feed.h"

#include "platform/engine/engine.h"
#include "platform/headset/headset.h"
#include "platform/sensors/motion_sensors.h"

namespace cr {

MotionSensorFeed& MotionSensorFeed::Of(Engine& engine) {
  if (auto* feed = engine.GetSystem<MotionSensorFeed>()) return *feed;
  MotionSensors::Instance().UsePhoneCharacteristics();
  return engine.AddSystem<MotionSensorFeed>();
}

void MotionSensorFeed::FrameBegin(Engine&) { Sample(Time::unscaledDeltaTime()); }

void MotionSensorFeed::SampleNow() { Sample(0.0f); }

void MotionSensorFeed::Sample(float dt) {
  MotionSensors& sensors = MotionSensors::Instance();
  const bool on = sensors.GyroEnabled() || sensors.CompassEnabled();
  // The stored orientation predates the off period; without this reset, the whole turn made
  // meanwhile would be divided by one frame's dt.
  if (on && !wasOn_) sensors.Reset();
  wasOn_ = on;
  if (on) sensors.Sample(Headset::Instance().TrueHeadRotation(), dt);
}

}  // namespace cr
