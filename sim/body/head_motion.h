#pragma once
// A virtual player's head over a session: still phases, turns, nods and tilts, one after
// another from a seeded generator, each move eased in and out. Angles are degrees in the
// scene's Euler convention (x pitch, nose down positive; y yaw, turning right positive;
// z roll), so the orientation at time t is Euler(x, y, z) of Angles(t).

#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

namespace sim {

class HeadMotion {
 public:
  // A session of the given length in seconds.
  HeadMotion(double seconds, uint32_t seed);

  // Pitch, yaw and roll in degrees at time t (held at the ends outside the session).
  glm::vec3 Angles(double t) const;
  double Seconds() const { return seconds_; }

 private:
  struct Key {
    double time;
    glm::vec3 angles;
  };
  double seconds_;
  std::vector<Key> keys_;
};

}  // namespace sim
