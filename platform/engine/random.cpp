/*
 * Turns a 64-bit state into repeatable numbers, points and rotations. Each draw comes down to
 * NextU32, which advances the state. Some methods redraw until a value fits, so the order of calls
 * matters as much as the seed.
 */
#include "platform/engine/random.h"

#include <cmath>

namespace cr {

void RandomGenerator::Seed(uint64_t seed) {
  // PCG32 (XSH RR) set-up: a fixed stream, the seed mixed into the state.
  state_ = 0;
  // The final 1 bit keeps the increment odd, which the step in NextU32 needs for its full period.
  inc_ = (0xda3e39cb94b95bdbULL << 1u) | 1u;
  NextU32();
  state_ += seed ^ 0x853c49e6748fea9bULL;
  NextU32();
}

uint32_t RandomGenerator::NextU32() {
  uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  uint32_t rot = static_cast<uint32_t>(old >> 59u);
  // A rotation to the right; the mask turns a shift by 32, undefined when rot is 0, into a shift
  // by 0.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int RandomGenerator::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // Widened first, since the difference of two ints can overflow an int.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
  // Rejection sampling: no bias towards small values.
  uint64_t limit = (uint64_t(1) << 32) - ((uint64_t(1) << 32) % span);
  // For a span of 6, 2^32 % 6 is 4, so the top 4 values are redrawn.
  uint64_t r;
  do {
    r = NextU32();
  } while (r >= limit);
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r % span));
}

float RandomGenerator::value() {
  // 24 random bits over 0..2^24-1, divided by 2^24-1: both 0 and 1 can come out.
  return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

float RandomGenerator::Range(float min, float maxInclusive) {
  float t = value();
  return min + (maxInclusive - min) * t;
}

Vec3 RandomGenerator::insideUnitSphere() {
  for (;;) {
    Vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vec3 RandomGenerator::onUnitSphere() {
  for (;;) {
    Vec3 p = insideUnitSphere();
    float m = std::sqrt(glm::dot(p, p));
    // Redraws points too near the centre to give a reliable direction.
    if (m > 1e-4f) return p / m;
  }
}

Vec2 RandomGenerator::insideUnitCircle() {
  for (;;) {
    Vec2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Quat RandomGenerator::rotation() {
  // Shoemake's uniform rotation from three uniform numbers.
  float u1 = value(), u2 = value() * 2.0f * kPi, u3 = value() * 2.0f * kPi;
  float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
  return glm::normalize(
      Quat(a * std::cos(u2), a * std::sin(u2), b * std::sin(u3), b * std::cos(u3)));
}

}  // namespace cr
