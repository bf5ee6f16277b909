/*
 * Keeps the latest tick intervals in a ring buffer and recomputes the maximum and mean over the
 * whole buffer at each tick after the first.
 */
#include "tracking/runtime/performance_counter.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace velkora {

PerformanceCounter::PerformanceCounter(int windowSize) {
  if (windowSize <= 0) throw std::invalid_argument("Window size must be positive");
  timings_.assign(static_cast<size_t>(windowSize), 0.0);
}

PerformanceInfo PerformanceCounter::Tick() { return Tick(std::chrono::system_clock::now()); }

PerformanceInfo PerformanceCounter::Tick(std::chrono::system_clock::time_point now) {
  PerformanceInfo info;
  if (previousTick_) {
    const double interval = std::chrono::duration<double, std::milli>(now - *previousTick_).count();
    timings_[static_cast<size_t>(currentIndex_)] = interval;
    currentIndex_ = (currentIndex_ + 1) % static_cast<int>(timings_.size());
    info.lastTimespan = interval;
    // The floor of 0 matters when the system clock steps back and the stored intervals are
    // negative.
    info.maximumTimespan = std::max(0.0, *std::max_element(timings_.begin(), timings_.end()));
    // Divides by the full window, so a first interval of 30 ms in a window of 30 averages 1 ms.
    info.averageTimespan = std::accumulate(timings_.begin(), timings_.end(), 0.0) /
                           static_cast<double>(timings_.size());
  }
  previousTick_ = now;
  return info;
}

}  // namespace velkora
