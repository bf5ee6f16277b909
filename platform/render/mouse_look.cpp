#include "platform/render/mouse_look.h"

#include <algorithm>
#include <cmath>

namespace cr {

void MouseLook::StartFrom(Quat rotation) {
  const Vec3 forward = Normalized(rotation * kForward);
  const float horizontal = std::hypot(forward.x, forward.z);
  if (horizontal > kEpsilon) {
    yaw_ = std::atan2(forward.x, forward.z) * kRad2Deg;
  } else {
    // Straight up or down: the heading is that of the top of the head, turned back when
    // looking up.
    const Vec3 up = rotation * kUp;
    const float sign = forward.y < 0 ? 1.0f : -1.0f;
    yaw_ = std::atan2(sign * up.x, sign * up.z) * kRad2Deg;
  }
  pitch_ =
      std::clamp(std::asin(std::clamp(-forward.y, -1.0f, 1.0f)) * kRad2Deg, -kMaxPitch, kMaxPitch);
  started_ = true;
}

Quat MouseLook::Turn(float dx, float dy) {
  started_ = true;
  yaw_ = std::remainder(yaw_ + dx * degreesPerPixel_, 360.0f);
  pitch_ = std::clamp(pitch_ + dy * degreesPerPixel_, -kMaxPitch, kMaxPitch);
  return Euler(pitch_, yaw_, 0);
}

}  // namespace cr
