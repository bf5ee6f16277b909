#pragma once
// A colour ramp over 0..1: colour keys at times, blended linearly between neighbours and held
// flat before the first and after the last key. No keys read as white.

#include <vector>

#include "platform/render/color.h"

namespace cr {

struct GradientKey {
  float time = 0;
  Color color = Color::white();
};

class Gradient {
 public:
  Gradient() = default;
  // Keys in any order; they are kept sorted by time.
  explicit Gradient(std::vector<GradientKey> keys);

  Color Evaluate(float time) const;
  const std::vector<GradientKey>& keys() const { return keys_; }

 private:
  std::vector<GradientKey> keys_;
};

}  // namespace cr
