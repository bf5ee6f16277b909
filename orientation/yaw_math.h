#pragma once
// Yaw helpers shared by the head rigs' corrections.

#include <cmath>

#include "orientation/sensor_axes.h"
#include "platform/engine/math.h"
#include "platform/engine/node.h"

namespace cr::orientation {

// The yaw rotation of a direction: about +Y by atan2(d.x, d.z).
inline Quat YawOf(Vec3 direction) {
  return Euler(0, std::atan2(direction.x, direction.z) * kRadToDeg, 0);
}

// The forward direction of `of` expressed in the local axes of `basis`.
inline Vec3 ForwardIn(const Transform& basis, const Transform& of) {
  return basis.InverseTransformDirection(of.forward());
}

}  // namespace cr::orientation
