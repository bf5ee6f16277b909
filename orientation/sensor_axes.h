#pragma once
// The phone's motion sensors in scene axes. The host reports the compass vector m, the
// gravity vector g and the unbiased rotation rate r in the phone's own axes; the head's
// orientation services always read them in scene axes (left-handed, +Y up, +Z forward):
//   compass (-m.y, m.x, -m.z), gravity (g.x, g.y, -g.z),
//   rotation rate (-r.x, -r.y, r.z), turned from radians into degrees per second.

#include "platform/engine/math.h"

namespace cr::orientation {

inline constexpr float kRadToDeg = 57.29578f;

inline Vec3 CompassInSceneAxes(Vec3 m) { return {-m.y, m.x, -m.z}; }
inline Vec3 GravityInSceneAxes(Vec3 g) { return {g.x, g.y, -g.z}; }
inline Vec3 RateInSceneAxesDegrees(Vec3 r) { return Vec3(-r.x, -r.y, r.z) * kRadToDeg; }

// The head rotation that gravity and the compass alone give: the inverse of the look
// rotation along the horizontal reference direction with up against gravity.
inline Quat ReferenceRotation(Vec3 reference, Vec3 gravity) {
  return Inverse(LookRotation(reference, -gravity));
}

// The pure yaw of a rotation: Euler angles (0, Y, 0) with Y the rotation's own yaw angle.
inline Quat YawOnly(Quat rotation) { return Euler(0, EulerAngles(rotation).y, 0); }

}  // namespace cr::orientation
