/*
 * Scalar, vector and quaternion helpers, all free functions without shared state; the damped
 * springs keep their velocity in a variable the caller passes back in on each step. The angle
 * functions build on Repeat and DeltaAngle, and the vector and quaternion functions reuse the
 * scalar clamps. Vec3 Normalized turns very short input into an exact zero, which AngleAxis,
 * LookRotation and FromToRotation test for to fall back to the identity. Cosines are clamped
 * before acos, because rounding just past 1 would give NaN.
 */
#include "platform/engine/math.h"

#include <algorithm>
#include <cmath>

namespace cr {

float Clamp(float value, float min, float max) { return std::min(std::max(value, min), max); }
float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Also works with a above b: InverseLerp(10, 0, 8) is -2 / -10 = 0.2. The equality test avoids
// dividing by zero.
float InverseLerp(float a, float b, float value) {
  if (a == b) return 0.0f;
  return Clamp01((value - a) / (b - a));
}
float MoveTowards(float current, float target, float maxDelta) {
  // Within reach the target itself is returned, so there is no overshoot and no leftover rounding:
  // 9 towards 10 by 3 gives 10.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
// floor rounds down, so negative input wraps upwards: Repeat(-30, 360) is -30 + 360 = 330. The
// clamp absorbs rounding at the ends, and a length of zero or less gives 0.
float Repeat(float t, float length) {
  if (length <= 0) return 0;
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}
float PingPong(float t, float length) {
  if (length <= 0) return 0;
  // Wraps over a there-and-back trip of twice the length, then folds it: for length 3, t = 4 gives
  // 3 - |4 - 3| = 2.
  t = Repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}
float DeltaAngle(float current, float target) {
  // From 350 to 10 the difference -340 wraps to 20. Anything above 180 becomes the shorter
  // negative turn, while exactly 180 stays positive.
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}
// The result is not wrapped: halfway from 350 to 10 is 360, not 0.
float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
float MoveTowardsAngle(float current, float target, float maxDelta) {
  float delta = DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  // Aims at current + delta rather than target so the step takes the short way: 350 towards 10 by
  // 5 heads for 370 and gives 355.
  return MoveTowards(current, current + delta, maxDelta);
}
float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  // Cubic ease with zero slope at both ends: t = 0.25 becomes 0.15625.
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}
float Sign(float f) { return f >= 0 ? 1.0f : -1.0f; }
bool Approximately(float a, float b) {
  // The tolerance grows with the larger operand, about 0.001 near 1000, and has a floor of roughly
  // 9.5e-7 so values near zero can still match.
  return std::fabs(b - a) <
         std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1.1920929e-7f * 8.0f);
}
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  // Keeps omega finite when smoothTime is zero or negative.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Approximates exp(-x) without calling exp: smoothTime 0.5 and deltaTime 0.1 give x = 0.4 and e
  // = 0.6703.
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  const float original = target;
  const float maxChange = maxSpeed * smoothTime;
  // Limiting the gap limits the speed. The target is moved to match the shortened gap, so the real
  // one is kept in original for the overshoot test below.
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // True when out has reached or passed the real target from the side current was on; it then
  // stops there instead of swinging back.
  if ((original - current > 0.0f) == (out > original)) {
    out = original;
    velocity = deltaTime > 0 ? (out - original) / deltaTime : 0;
  }
  return out;
}

// ---- vectors
float Magnitude(Vec3 v) { return std::sqrt(glm::dot(v, v)); }
float SqrMagnitude(Vec3 v) { return glm::dot(v, v); }
Vec3 Normalized(Vec3 v) {
  float m = Magnitude(v);
  return m > 1e-5f ? v / m : Vec3(0);
}
float Distance(Vec3 a, Vec3 b) { return Magnitude(a - b); }
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * Clamp01(t); }
Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistanceDelta) {
  Vec3 d = target - current;
  float dist = Magnitude(d);
  // The zero test matters for a negative step, where the first test fails and d / dist would
  // divide by zero.
  if (dist <= maxDistanceDelta || dist == 0.0f) return target;
  return current + d / dist * maxDistanceDelta;
}
Vec3 ClampMagnitude(Vec3 v, float maxLength) {
  float m = Magnitude(v);
  return m > maxLength && m > 0 ? v / m * maxLength : v;
}
Vec3 Project(Vec3 v, Vec3 onNormal) {
  float sq = glm::dot(onNormal, onNormal);
  // Dividing by the squared length lets onNormal have any length: (3, 4, 0) on (2, 0, 0) gives (3,
  // 0, 0). A near-zero normal projects to zero, so ProjectOnPlane then returns v unchanged.
  return sq < 1e-12f ? Vec3(0) : onNormal * (glm::dot(v, onNormal) / sq);
}
Vec3 ProjectOnPlane(Vec3 v, Vec3 planeNormal) { return v - Project(v, planeNormal); }
Vec3 Reflect(Vec3 direction, Vec3 normal) {
  // Needs a unit normal: (1, -1, 0) off (0, 1, 0) becomes (1, 1, 0), but a longer normal would
  // stretch the result.
  return direction - 2.0f * glm::dot(normal, direction) * normal;
}
Vec3 Scale(Vec3 a, Vec3 b) { return a * b; }
float Angle(Vec3 from, Vec3 to) {
  float denom = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
  if (denom < 1e-15f) return 0.0f;
  float d = Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
  return std::acos(d) * kRad2Deg;
}
float SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
  float unsignedAngle = Angle(from, to);
  // Forward to right about up gives +90. Parallel or opposite vectors have a zero cross product,
  // which Sign counts as positive, so a half turn reads as +180.
  float s = Sign(glm::dot(axis, glm::cross(from, to)));
  return unsignedAngle * s;
}

namespace {
// A unit vector perpendicular to v.
Vec3 AnyPerpendicular(Vec3 v) {
  // Crosses with +X unless v lies close to it, as the product of nearly parallel vectors is too
  // short to normalise.
  Vec3 other = std::fabs(v.x) < 0.9f ? kRight : kUp;
  return Normalized(glm::cross(v, other));
}
}  // namespace

Vec3 Slerp(Vec3 a, Vec3 b, float t) {
  t = Clamp01(t);
  float ma = Magnitude(a), mb = Magnitude(b);
  // A near-zero vector has no direction to turn, so the blend is linear.
  if (ma < 1e-6f || mb < 1e-6f) return LerpUnclamped(a, b, t);
  Vec3 da = a / ma, db = b / mb;
  float dot = Clamp(glm::dot(da, db), -1.0f, 1.0f);
  float theta = std::acos(dot);
  float m = LerpUnclamped(ma, mb, t);
  if (theta < 1e-5f) return Normalized(LerpUnclamped(da, db, t)) * m;
  Vec3 axis = glm::cross(da, db);
  // Opposite directions have a zero cross product; any perpendicular axis then serves for the half
  // turn.
  if (Magnitude(axis) < 1e-6f) axis = AnyPerpendicular(da);
  Quat q = glm::angleAxis(theta * t, Normalized(axis));
  return (q * da) * m;
}

Vec3 RotateTowards(Vec3 current, Vec3 target, float maxRadiansDelta, float maxMagnitudeDelta) {
  float mc = Magnitude(current), mt = Magnitude(target);
  if (mc < 1e-6f || mt < 1e-6f) return MoveTowards(current, target, maxMagnitudeDelta);
  Vec3 dc = current / mc, dt = target / mt;
  float angle = std::acos(Clamp(glm::dot(dc, dt), -1.0f, 1.0f));
  // Length and direction change independently, each within its own limit.
  float m = MoveTowards(mc, mt, maxMagnitudeDelta);
  if (angle < 1e-6f) return dt * m;
  float step = std::min(angle, maxRadiansDelta);
  Vec3 axis = glm::cross(dc, dt);
  if (Magnitude(axis) < 1e-6f) axis = AnyPerpendicular(dc);
  return (glm::angleAxis(step, Normalized(axis)) * dc) * m;
}

Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed) {
  Vec3 out;
  for (int i = 0; i < 3; ++i) {
    out[i] = SmoothDamp(current[i], target[i], velocity[i], smoothTime, deltaTime, maxSpeed);
  }
  return out;
}

// ---- rotations
Quat AngleAxis(float degrees, Vec3 axis) {
  Vec3 n = Normalized(axis);
  if (SqrMagnitude(n) == 0) return kIdentity;
  return glm::angleAxis(degrees * kDeg2Rad, n);
}

Quat Euler(float x, float y, float z) {
  // The rightmost factor acts first, which gives the order Z, X, Y. EulerAngles relies on this
  // order when it picks matrix elements.
  return AngleAxis(y, kUp) * AngleAxis(x, kRight) * AngleAxis(z, kForward);
}
Quat Euler(Vec3 d) { return Euler(d.x, d.y, d.z); }

namespace {
float Wrap360(float degrees) {
  // fmod keeps the sign of its input, so -90 stays -90 and becomes 270 below.
  float r = std::fmod(degrees, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f - 1e-4f) r = 0.0f;  // 359.99995 reads as 0
  return r;
}
}  // namespace

Vec3 EulerAngles(Quat q) {
  // For q = Ry * Rx * Rz the matrix M = Ry Rx Rz has M[1][2] = -sin x,
  // M[0][2] = sin y cos x, M[2][2] = cos y cos x, M[1][0] = cos x sin z, M[1][1] = cos x cos z.
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto M = [&](int row, int col) { return m[col][row]; };  // glm is column-major
  float sx = Clamp(-M(1, 2), -1.0f, 1.0f);
  // asin yields only -90..90, so the angles read back can differ from those given to Euler for the
  // same rotation: (100, 0, 0) reads as (80, 180, 180).
  float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.99999f) {
    y = std::atan2(M(0, 2), M(2, 2));
    z = std::atan2(M(1, 0), M(1, 1));
  } else {
    // Looking straight up or down: z and y turn about the same axis; put it all in y.
    z = 0;
    // With x at 90 only y - z can be recovered: (90, 30, 10) reads as (90, 20, 0).
    y = std::atan2(-M(2, 0), M(0, 0));
  }
  return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = Normalized(forward);
  if (SqrMagnitude(f) == 0) return kIdentity;
  Vec3 r = glm::cross(up, f);
  // With up parallel to forward, or zero, there is no right axis to build, so the shortest turn
  // from +Z is used.
  if (SqrMagnitude(r) < 1e-10f) return FromToRotation(kForward, f);
  r = Normalized(r);
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

Quat FromToRotation(Vec3 from, Vec3 to) {
  Vec3 a = Normalized(from), b = Normalized(to);
  if (SqrMagnitude(a) == 0 || SqrMagnitude(b) == 0) return kIdentity;
  float d = glm::dot(a, b);
  if (d >= 1.0f - 1e-6f) return kIdentity;
  // Opposite vectors leave the turning axis open, and s below would be close to zero.
  if (d <= -1.0f + 1e-6f) return glm::angleAxis(kPi, AnyPerpendicular(a));
  Vec3 c = glm::cross(a, b);
  // s is twice the cosine of the half angle, so no trigonometric call is needed. For a 90 degree
  // turn d = 0, s = 1.414, w = 0.707 and the vector part has length 0.707.
  float s = std::sqrt((1.0f + d) * 2.0f);
  return glm::normalize(Quat(s * 0.5f, c.x / s, c.y / s, c.z / s));
}

float Dot(Quat a, Quat b) { return glm::dot(a, b); }

Quat SlerpUnclamped(Quat a, Quat b, float t) {
  float d = glm::dot(a, b);
  // q and -q are the same rotation; flipping one makes the blend take the shorter arc.
  if (d < 0) {
    b = -b;
    d = -d;
  }
  // For nearly equal rotations sin(theta) approaches zero and the weights lose precision, so a
  // normalised linear blend is used.
  if (d > 0.9995f)
    return glm::normalize(Quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                               a.z + (b.z - a.z) * t));
  float theta = std::acos(Clamp(d, -1.0f, 1.0f));
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return glm::normalize(
      Quat(wa * a.w + wb * b.w, wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z));
}
Quat Slerp(Quat a, Quat b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }

Quat Lerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  if (glm::dot(a, b) < 0) b = -b;
  Quat r(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
         a.z + (b.z - a.z) * t);
  return glm::normalize(r);
}

float Angle(Quat a, Quat b) {
  // The absolute value makes q and -q count as equal. Angles below about 0.16 degrees read as 0,
  // and RotateTowards then returns its target.
  float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

Quat RotateTowards(Quat from, Quat to, float maxDegreesDelta) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

Quat Inverse(Quat q) { return glm::inverse(q); }
Quat Normalized(Quat q) { return glm::normalize(q); }
Vec3 Rotate(Quat q, Vec3 v) { return q * v; }

Mat4 TRS(Vec3 position, Quat rotation, Vec3 scale) {
  Mat4 m = glm::mat4_cast(rotation);
  // Scaling the columns equals multiplying by the scale on the right: a point is scaled first,
  // then rotated, then moved.
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = Vec4(position, 1.0f);
  return m;
}

}  // namespace cr
