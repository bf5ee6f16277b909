/*
 * Chooses the variant behind each module's Create and holds the polling getters and the depth
 * camera's coordinate math. In native mode a module comes from the installed factory, otherwise a
 * wireless variant is built; the issue tracker is wireless in both modes. The conversions divide
 * or scale by the values ComputeIntrinsics sets, so it has to run before them.
 */
#include "tracking/runtime/modules.h"

#include <cmath>
#include <limits>

#include "tracking/model/exceptions.h"
#include "tracking/runtime/velkora.h"
#include "tracking/runtime/wireless.h"

namespace velkora {
namespace {

template <class T>
std::shared_ptr<T> CreateNative(const std::function<std::shared_ptr<T>()>& create,
                                const char* what) {
  // Calling an empty std::function would throw std::bad_function_call; this check names the module
  // that could not be made instead.
  if (!create) {
    throw Exception(
        ExceptionMessage(1, std::string("no native tracking binding is installed (") + what + ")"));
  }
  return create();
}

// Truncation toward zero that saturates instead of overflowing on huge or non-finite values.
int TruncateToInt(float value) {
  if (std::isnan(value)) return 0;
  // As a float this literal rounds to 2147483648, so a value that gets past this line is small
  // enough for the cast.
  if (value >= 2147483647.0f) return std::numeric_limits<int>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

}  // namespace

std::shared_ptr<DepthSensor> DepthSensor::Create() {
  if (Velkora::IsNative()) return CreateNative(GetNativeFactory().createDepthSensor, "DepthSensor");
  return std::make_shared<WirelessDepthSensor>();
}

std::shared_ptr<ColorSensor> ColorSensor::Create() {
  if (Velkora::IsNative()) return CreateNative(GetNativeFactory().createColorSensor, "ColorSensor");
  return std::make_shared<WirelessColorSensor>();
}

std::shared_ptr<UserTracker> UserTracker::Create() {
  if (Velkora::IsNative()) return CreateNative(GetNativeFactory().createUserTracker, "UserTracker");
  return std::make_shared<WirelessUserTracker>();
}

std::shared_ptr<SkeletonTracker> SkeletonTracker::Create() {
  if (Velkora::IsNative()) {
    return CreateNative(GetNativeFactory().createSkeletonTracker, "SkeletonTracker");
  }
  return WirelessVelkora::CreateSkeletonTracker();
}

std::shared_ptr<HandTracker> HandTracker::Create() {
  if (Velkora::IsNative()) return CreateNative(GetNativeFactory().createHandTracker, "HandTracker");
  return std::make_shared<WirelessHandTracker>();
}

std::shared_ptr<GestureRecognizer> GestureRecognizer::Create() {
  if (Velkora::IsNative()) {
    return CreateNative(GetNativeFactory().createGestureRecognizer, "GestureRecognizer");
  }
  return std::make_shared<WirelessGestureRecognizer>();
}

std::shared_ptr<IssueTracker> IssueTracker::Create() {
  return std::make_shared<WirelessIssueTracker>();
}

std::shared_ptr<DepthFrame> DepthSensor::GetDepthFrame() {
  // The poll comes before the read, so a frame that subscribing stores is returned by this same
  // call.
  PollingRead();
  return frame;
}

std::shared_ptr<ColorFrame> ColorSensor::GetColorFrame() {
  PollingRead();
  return frame;
}

std::shared_ptr<UserFrame> UserTracker::GetUserFrame() {
  PollingRead();
  return frame;
}

std::shared_ptr<SkeletonData> SkeletonTracker::GetSkeletonData() {
  PollingRead();
  return skeletonData;
}

std::shared_ptr<HandTrackerData> HandTracker::GetHandTrackerData() {
  PollingRead();
  return handTrackerData;
}

std::shared_ptr<GestureData> GestureRecognizer::GetGestureData() {
  PollingRead();
  return gestureData;
}

void DepthSensor::ComputeIntrinsics(const OutputMode& outputMode) {
  cX = static_cast<float>(outputMode.xres) * 0.5f;
  cY = static_cast<float>(outputMode.yres) * 0.5f;
  // With 640 x 480 and a field of view of pi / 2 radians the tangent is 1, so cX, cY and fX become
  // 320, 240 and 320. One focal value serves both axes.
  fX = fY = static_cast<float>(cX / std::tan(outputMode.hfov * 0.5));
}

Vector3 DepthSensor::ConvertProjToRealCoords(int x, int y, uint16_t depth) {
  const float d = depth;
  // The sign of y flips, since image rows grow downward and real y upward. With centre (320, 240)
  // and focal 320, pixel (480, 120) at depth 1000 gives (500, 375, 1000).
  p = Vector3((static_cast<float>(x) - cX) * d / fX, -((static_cast<float>(y) - cY) * d) / fY, d);
  return p;
}

Vector3 DepthSensor::ConvertProjToRealCoords(const Vector3& projective) {
  return ConvertProjToRealCoords(TruncateToInt(projective.x), TruncateToInt(projective.y),
                                 static_cast<uint16_t>(TruncateToInt(projective.z)));
}

Vector3 DepthSensor::ConvertRealToProjCoords(float x, float y, float z) {
  // The inverse step: with the same values, (500, 375, 1000) returns to pixel (480, 120). z is a
  // divisor and must not be 0.
  p = Vector3(cX + fX * x / z, cY - fY * y / z, z);
  return p;
}

Vector3 DepthSensor::ConvertRealToProjCoords(const Vector3& real) {
  return ConvertRealToProjCoords(real.x, real.y, real.z);
}

}  // namespace velkora
