#pragma once
// Frame-interval statistics over a window of the last N intervals.

#include <chrono>
#include <optional>
#include <vector>

#include "tracking/model/types.h"

namespace velkora {

class PerformanceCounter {
 public:
  // Throws std::invalid_argument "Window size must be positive" for windowSize <= 0.
  explicit PerformanceCounter(int windowSize);

  // Records the interval since the previous tick (none on the first tick) and returns the
  // last interval, the window's average (unfilled entries count as 0) and maximum, in ms.
  PerformanceInfo Tick();
  PerformanceInfo Tick(std::chrono::system_clock::time_point now);

 private:
  int currentIndex_ = 0;
  std::vector<double> timings_;
  std::optional<std::chrono::system_clock::time_point> previousTick_;
};

}  // namespace velkora
