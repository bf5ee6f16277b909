/*
 * Looks up the sensor fusion once in Start; while that reference yields null, Update leaves the
 * node's local rotation as it was.
 */
#include "orientation/camera_rotation.h"

#include "orientation/sensor_rotation.h"
#include "platform/engine/engine.h"

namespace cr {

void CameraRotation::Start() {
  if (auto* found = FindObjectOfType<SensorRotation>())
    sensorRotation_ = Ref<SensorRotation>(found);
}

void CameraRotation::Update() {
  if (const SensorRotation* sensor = sensorRotation_.Get()) {
    node().transform().SetLocalRotation(sensor->Rotation());
  }
}

}  // namespace cr
