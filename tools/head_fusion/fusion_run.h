#pragma once
// One session of the head's orientation service against a virtual player's head: each
// frame the head moves by the motion script, the phone's sensors read it with their noise
// and bias, and the fused rotation is compared with the truth. Shared by the fusion's
// benchmark and the tool that writes the run as CSV and a plot.

#include <cstdint>
#include <vector>

#include "platform/engine/math.h"

namespace cr::tools {

struct FusionSample {
  double time = 0;
  Vec3 truth{0};  // pitch, yaw, roll of the true head, degrees
  Vec3 fused{0};  // the same of the fused rotation
  Vec3 error{0};  // fused minus truth per angle, degrees in -180..180
};

struct FusionSettings {
  double seconds = 300;
  double frameTime = 1.0 / 60.0;
  uint32_t seed = 7;
};

// The errors after the compass has settled (from settleSeconds on).
struct FusionSummary {
  Vec3 rms{0};
  Vec3 worst{0};
  size_t samples = 0;
};

std::vector<FusionSample> RunHeadFusion(const FusionSettings& settings);
FusionSummary Summarise(const std::vector<FusionSample>& run, double settleSeconds);

}  // namespace cr::tools
