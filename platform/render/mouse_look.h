#pragma once
// Looking around with the mouse: a head orientation kept as a heading (yaw, about the
// vertical, positive turns right) and an elevation (pitch, positive looks down, held short
// of straight up and down), turned by pointer motion in pixels.
//
// A look continues from the orientation it was started from: the first drag moves the view
// by the drag and no more, whatever way the view faced before.

#include "platform/engine/math.h"

namespace cr {

class MouseLook {
 public:
  static constexpr float kMaxPitch = 85.0f;

  explicit MouseLook(float degreesPerPixel) : degreesPerPixel_(degreesPerPixel) {}

  // Takes the heading and the elevation of `rotation` (its roll is dropped).
  void StartFrom(Quat rotation);
  bool started() const { return started_; }

  // Turns by a pointer motion (x to the right, y downwards on the screen) and returns the
  // new orientation. Without a start it turns from straight ahead.
  Quat Turn(float dx, float dy);

 private:
  float degreesPerPixel_;
  float yaw_ = 0;
  float pitch_ = 0;
  bool started_ = false;
};

}  // namespace cr
