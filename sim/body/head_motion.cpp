#include "sim/body/head_motion.h"

#include <algorithm>
#include <glm/common.hpp>
#include <random>

namespace sim {
namespace {

// Limits of the head's reach from the room's forward direction.
constexpr float kMaxPitch = 35.0f;
constexpr float kMaxRoll = 12.0f;
constexpr float kMaxYaw = 170.0f;

}  // namespace

HeadMotion::HeadMotion(double seconds, uint32_t seed) : seconds_(seconds) {
  std::mt19937 random(seed);
  auto uniform = [&](float a, float b) {
    return std::uniform_real_distribution<float>(a, b)(random);
  };
  glm::vec3 at(0.0f);
  double t = 0;
  keys_.push_back({0, at});
  // The session opens with a still phase, so that the fusion starts from a resting head.
  t += 5;
  keys_.push_back({t, at});
  while (t < seconds) {
    const float kind = uniform(0, 1);
    double length = 0;
    if (kind < 0.3f) {  // still
      length = uniform(2, 8);
    } else if (kind < 0.6f) {  // a turn, sometimes looking down a little on the way
      at.y = std::clamp(at.y + uniform(-120, 120), -kMaxYaw, kMaxYaw);
      at.x = std::clamp(at.x + uniform(-5, 5), -kMaxPitch, kMaxPitch);
      length = uniform(0.8f, 3.0f);
    } else if (kind < 0.85f) {  // a nod or a look up
      at.x = uniform(-25, kMaxPitch);
      length = uniform(0.5f, 2.0f);
    } else {  // a tilt of the head
      at.z = uniform(-kMaxRoll, kMaxRoll);
      at.x = std::clamp(at.x + uniform(-10, 10), -kMaxPitch, kMaxPitch);
      length = uniform(0.8f, 2.5f);
    }
    t += length;
    keys_.push_back({t, at});
  }
}

glm::vec3 HeadMotion::Angles(double t) const {
  if (t <= keys_.front().time) return keys_.front().angles;
  if (t >= keys_.back().time) return keys_.back().angles;
  const auto next = std::upper_bound(keys_.begin(), keys_.end(), t,
                                     [](double v, const Key& k) { return v < k.time; });
  const Key& b = *next;
  const Key& a = *(next - 1);
  const float u = static_cast<float>((t - a.time) / (b.time - a.time));
  const float eased = u * u * (3.0f - 2.0f * u);
  return glm::mix(a.angles, b.angles, eased);
}

}  // namespace sim
