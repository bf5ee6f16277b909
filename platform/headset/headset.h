#pragma once
// The headset on a desktop machine: the head's orientation with a recenter offset, the CPU
// and GPU performance levels, and the set of connected hand-held remotes.
//
// The head's true orientation comes from whoever plays the head on this machine (the mouse
// turning the camera rig, or a test script); the headset reports it with the yaw of the last
// recenter removed, so that after RecenterPose() the direction the head faced counts as
// forward (+Z). Pitch and roll are never touched: gravity still says where down is.

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <string_view>

#include "platform/core/event.h"

namespace cr {

class Headset {
 public:
  // Performance levels: 0 (slowest, coolest) to 3 (fastest); the default is 1.
  static constexpr int kMinLevel = 0;
  static constexpr int kMaxLevel = 3;
  static constexpr int kDefaultLevel = 1;

  // Bits of ConnectedControllers(): the left-hand and the right-hand tracked remote.
  static constexpr uint32_t kLeftTrackedRemote = 1u << 24;
  static constexpr uint32_t kRightTrackedRemote = 1u << 25;

  Headset();
  Headset(const Headset&) = delete;
  Headset& operator=(const Headset&) = delete;

  // The process-wide headset. Its remotes start from the environment variable
  // CR_HEADSET_REMOTES when set (see ParseRemotes).
  static Headset& Instance();

  // The head's true orientation in the room, before any recenter.
  void SetTrueHeadRotation(const glm::quat& rotation);
  const glm::quat& TrueHeadRotation() const { return trueHead_; }
  // Puts back a true orientation read from TrueHeadRotation() earlier, bit for bit (it was
  // normalised when first set; normalising again could move its last bits).
  void RestoreTrueHeadRotation(const glm::quat& rotation) { trueHead_ = rotation; }
  // The head's orientation as the game sees it: the true one with the recenter yaw removed.
  glm::quat HeadRotation() const;

  // Makes the head's current facing the forward direction; logs the yaw that was removed and
  // raises onRecentered.
  void RecenterPose();
  // The yaw removed by the last recenter, degrees (0 before any).
  float RecenterYawDegrees() const { return recenterYawDegrees_; }
  Event<> onRecentered;

  // Held (counted) while a fused head estimate turns the main camera. The desktop window
  // then only turns the true head and leaves the camera to the estimate, and its mouse look
  // starts from the true head rather than from the camera.
  void HoldCameraForFusedHead() { ++fusedCameraHolds_; }
  void ReleaseCameraForFusedHead() {
    if (fusedCameraHolds_ > 0) --fusedCameraHolds_;
  }
  bool CameraFollowsFusedHead() const { return fusedCameraHolds_ > 0; }

  // Sets a level; a value outside [kMinLevel, kMaxLevel] is clamped with a warning.
  void SetCpuLevel(int level);
  void SetGpuLevel(int level);
  int CpuLevel() const { return cpuLevel_; }
  int GpuLevel() const { return gpuLevel_; }

  // The bit set of connected controllers; none unless set.
  uint32_t ConnectedControllers() const { return controllers_; }
  void SetConnectedControllers(uint32_t bits) { controllers_ = bits; }

  // Reads a remotes setting: "none" (or empty), "left", "right" or "both"; nullopt otherwise.
  static std::optional<uint32_t> ParseRemotes(std::string_view text);

  // Yaw of a rotation in degrees: the heading of its forward axis about +Y, in (-180, 180].
  static float YawDegrees(const glm::quat& rotation);

 private:
  int SetLevel(const char* what, int level);

  glm::quat trueHead_{1.0f, 0.0f, 0.0f, 0.0f};
  float recenterYawDegrees_ = 0.0f;
  int cpuLevel_ = kDefaultLevel;
  int gpuLevel_ = kDefaultLevel;
  uint32_t controllers_ = 0;
  int fusedCameraHolds_ = 0;
};

}  // namespace cr
