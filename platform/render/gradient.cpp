/*
 * Samples a colour ramp by scanning time-sorted keys for the first one at or after the asked time
 * and blending into it from its predecessor.
 */
#include "platform/render/gradient.h"

#include <algorithm>

namespace cr {

Gradient::Gradient(std::vector<GradientKey> keys) : keys_(std::move(keys)) {
  // Stable, so keys sharing a time keep their given order.
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const GradientKey& a, const GradientKey& b) { return a.time < b.time; });
}

Color Gradient::Evaluate(float time) const {
  if (keys_.empty()) return Color::white();
  if (time <= keys_.front().time) return keys_.front().color;
  for (size_t i = 1; i < keys_.size(); ++i) {
    const GradientKey& next = keys_[i];
    if (time <= next.time) {
      const GradientKey& prev = keys_[i - 1];
      const float span = next.time - prev.time;
      // Keys at 0.2 and 0.6 give t = 0.5 at time 0.4.
      const float t = span > 0 ? (time - prev.time) / span : 1.0f;
      return Color::Lerp(prev.color, next.color, t);
    }
  }
  return keys_.back().color;
}

}  // namespace cr
