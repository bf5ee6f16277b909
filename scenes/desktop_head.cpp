/*
 * Passes the headset's true rotation to the motion sensors and its reported rotation to the node,
 * with the sensors switched on in Start and off in OnDestroy.
 */
#include "scenes/desktop_head.h"

#include "platform/headset/headset.h"
#include "platform/sensors/motion_sensors.h"

namespace scenes {

using namespace cr;

void DesktopHead::Start() {
  MotionSensors& sensors = MotionSensors::Instance();
  sensors.Reset();
  sensors.EnableGyro(true);
  sensors.EnableCompass(true);
  LateUpdate();  // readings from the first frame on
}

void DesktopHead::LateUpdate() {
  Headset& headset = Headset::Instance();
  // Unscaled time keeps the sensor readings advancing at real speed when game time is slowed or
  // stopped.
  MotionSensors::Instance().Sample(headset.TrueHeadRotation(),
                                   static_cast<float>(Time::unscaledDeltaTime()));
  node().transform().SetLocalRotation(headset.HeadRotation());
}

void DesktopHead::OnDestroy() {
  MotionSensors& sensors = MotionSensors::Instance();
  sensors.EnableGyro(false);
  sensors.EnableCompass(false);
}

}  // namespace scenes
