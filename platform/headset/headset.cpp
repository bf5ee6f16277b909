/*
 * Keeps the state of a headset: a head rotation, the yaw taken off it when read, two performance
 * levels and the connected remotes. Recentering stores the current yaw and leaves the true
 * rotation alone, so HeadRotation applies the offset afresh on each read.
 */
#include "platform/headset/headset.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/core/log.h"

namespace cr {
namespace {

// Brings an angle from atan2's [-180, 180] into (-180, 180].
float WrapDegrees(float degrees) { return degrees <= -180.0f ? degrees + 360.0f : degrees; }

}  // namespace

Headset::Headset() = default;

Headset& Headset::Instance() {
  static Headset instance;
  // Initialising this static runs the lambda once, on the first call, so later changes to the
  // environment variable have no effect.
  static const bool configured = [] {
    if (const char* text = std::getenv("CR_HEADSET_REMOTES"); text != nullptr) {
      if (auto bits = ParseRemotes(text)) {
        instance.SetConnectedControllers(*bits);
      } else {
        LogError("CR_HEADSET_REMOTES \"{}\" is not none, left, right or both; no remotes", text);
      }
    }
    return true;
  }();
  (void)configured;
  return instance;
}

void Headset::SetTrueHeadRotation(const glm::quat& rotation) {
  trueHead_ = glm::normalize(rotation);
}

glm::quat Headset::HeadRotation() const {
  const glm::quat undoYaw =
      glm::angleAxis(glm::radians(-recenterYawDegrees_), glm::vec3(0.0f, 1.0f, 0.0f));
  // Multiplying on the left turns about the room's vertical axis, so pitch and roll survive. After
  // recentering at 90 degrees, a true yaw of 120 reads as 30.
  return glm::normalize(undoYaw * trueHead_);
}

void Headset::RecenterPose() {
  recenterYawDegrees_ = YawDegrees(trueHead_);
  Log("Headset recentered: yaw {:.1f} degrees is now forward", recenterYawDegrees_);
  onRecentered();
}

float Headset::YawDegrees(const glm::quat& rotation) {
  const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
  if (std::abs(forward.x) < 1e-6f && std::abs(forward.z) < 1e-6f) {
    // Looking straight up or down: the heading is that of the head's up axis, turned back.
    const glm::vec3 up = rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    // Tilted back to look straight up, the up axis points away from the heading, so it is negated;
    // looking down, it points along it.
    const float sign = forward.y > 0.0f ? 1.0f : -1.0f;
    return WrapDegrees(glm::degrees(std::atan2(-sign * up.x, -sign * up.z)));
  }
  return WrapDegrees(glm::degrees(std::atan2(forward.x, forward.z)));
}

int Headset::SetLevel(const char* what, int level) {
  // A level of 5 is stored as 3, and -1 as 0.
  const int clamped = std::clamp(level, kMinLevel, kMaxLevel);
  if (clamped != level) {
    LogWarning("Headset {} level {} is outside {}..{}; using {}", what, level, kMinLevel, kMaxLevel,
               clamped);
  }
  Log("Headset {} level {}", what, clamped);
  return clamped;
}

void Headset::SetCpuLevel(int level) { cpuLevel_ = SetLevel("CPU", level); }
void Headset::SetGpuLevel(int level) { gpuLevel_ = SetLevel("GPU", level); }

std::optional<uint32_t> Headset::ParseRemotes(std::string_view text) {
  if (text.empty() || text == "none") return 0u;
  if (text == "left") return kLeftTrackedRemote;
  if (text == "right") return kRightTrackedRemote;
  if (text == "both") return kLeftTrackedRemote | kRightTrackedRemote;
  return std::nullopt;
}

}  // namespace cr
