#pragma once
// Math on GLM with the scene's conventions: left-handed, +Y up, +Z forward, +X right,
// metres, angles in degrees at this interface (radians only where a name says so).
// Rotations are unit quaternions (glm::quat, constructed w, x, y, z). A positive turn about
// +Y turns +Z towards +X; about +X turns +Z towards -Y (nose down); about +Z turns +X
// towards +Y.
//
// Euler angles (x, y, z) in degrees are applied Z first, then X, then Y (so
// Euler(x, y, z) = AngleAxis(y, Up) * AngleAxis(x, Right) * AngleAxis(z, Forward)), and
// read back by EulerAngles in 0..360.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace cr {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline constexpr float kEpsilon = 1e-6f;

inline constexpr Vec3 kZero{0, 0, 0};
inline constexpr Vec3 kOne{1, 1, 1};
inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kLeft{-1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kDown{0, -1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kBack{0, 0, -1};
inline const Quat kIdentity{1, 0, 0, 0};

// ---- scalars
float Clamp(float value, float min, float max);
float Clamp01(float value);
float Lerp(float a, float b, float t);  // t clamped to 0..1
float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float value);  // clamped to 0..1; 0 when a == b
float MoveTowards(float current, float target, float maxDelta);
float Repeat(float t, float length);            // t wrapped into 0..length
float PingPong(float t, float length);          // 0 -> length -> 0 ...
float DeltaAngle(float current, float target);  // shortest difference in -180..180
float LerpAngle(float a, float b, float t);
float MoveTowardsAngle(float current, float target, float maxDelta);
float SmoothStep(float from, float to, float t);
float Sign(float f);  // 1 for 0 and positive, -1 otherwise
bool Approximately(float a, float b);
// Critically damped spring towards target; velocity is kept by the caller.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = 1e30f);

// ---- vectors
float Magnitude(Vec3 v);
float SqrMagnitude(Vec3 v);
Vec3 Normalized(Vec3 v);  // zero stays zero
float Distance(Vec3 a, Vec3 b);
Vec3 Lerp(Vec3 a, Vec3 b, float t);  // t clamped
Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t);
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistanceDelta);
Vec3 ClampMagnitude(Vec3 v, float maxLength);
Vec3 Project(Vec3 v, Vec3 onNormal);
Vec3 ProjectOnPlane(Vec3 v, Vec3 planeNormal);
Vec3 Reflect(Vec3 direction, Vec3 normal);
Vec3 Scale(Vec3 a, Vec3 b);
float Angle(Vec3 from, Vec3 to);  // unsigned, degrees, 0..180
float SignedAngle(Vec3 from, Vec3 to, Vec3 axis);
// Spherical interpolation of directions, magnitudes interpolated linearly (t clamped).
Vec3 Slerp(Vec3 a, Vec3 b, float t);
// Turns current towards target by at most maxRadiansDelta and changes its length by at
// most maxMagnitudeDelta.
Vec3 RotateTowards(Vec3 current, Vec3 target, float maxRadiansDelta, float maxMagnitudeDelta);
Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed = 1e30f);

// ---- rotations
Quat Euler(float x, float y, float z);  // degrees, applied Z, X, Y
Quat Euler(Vec3 degrees);
Vec3 EulerAngles(Quat q);  // degrees, each in 0..360
Quat AngleAxis(float degrees, Vec3 axis);
// Rotation whose +Z looks along forward and whose +Y is as close to up as possible.
// A zero forward gives the identity; forward parallel to up keeps forward exact.
Quat LookRotation(Vec3 forward, Vec3 up = kUp);
Quat FromToRotation(Vec3 from, Vec3 to);
Quat Slerp(Quat a, Quat b, float t);  // shortest path, t clamped
Quat SlerpUnclamped(Quat a, Quat b, float t);
Quat Lerp(Quat a, Quat b, float t);  // normalised linear blend, t clamped
Quat RotateTowards(Quat from, Quat to, float maxDegreesDelta);
float Angle(Quat a, Quat b);  // degrees, 0..180
float Dot(Quat a, Quat b);
Quat Inverse(Quat q);
Quat Normalized(Quat q);
Vec3 Rotate(Quat q, Vec3 v);  // same as q * v

// Point and direction transforms of a translation-rotation-scale placement.
Mat4 TRS(Vec3 position, Quat rotation, Vec3 scale);

}  // namespace cr
