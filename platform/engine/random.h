#pragma once
// The one seeded random generator: every random draw of the game goes through the
// engine's generator, so a headless run with the same seed, inputs and frame time repeats.
// The generator is our own (a 64-bit PCG step) so draws are the same on every platform.

#include <cstdint>

#include "platform/engine/math.h"

namespace cr {

class RandomGenerator {
 public:
  explicit RandomGenerator(uint64_t seed = 0) { Seed(seed); }
  void Seed(uint64_t seed);

  uint32_t NextU32();
  int Range(int min, int maxExclusive);        // min..max-1; min when max <= min
  float Range(float min, float maxInclusive);  // min..max, both ends included
  float value();                               // 0..1 inclusive
  Vec3 insideUnitSphere();
  Vec3 onUnitSphere();
  Vec2 insideUnitCircle();
  Quat rotation();

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
};

// Static-style access to the current engine's generator (see Engine::Current()).
namespace Random {
void InitState(uint64_t seed);
int Range(int min, int maxExclusive);
float Range(float min, float maxInclusive);
float value();
Vec3 insideUnitSphere();
Vec3 onUnitSphere();
Vec2 insideUnitCircle();
Quat rotation();
}  // namespace Random

}  // namespace cr
