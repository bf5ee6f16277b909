/*
 * Keeps recent frame times in a ring buffer and derives the mean rate from their sum. Start opens
 * the window and each Update overwrites the oldest slot.
 */
#include "shell/fps_meter.h"

#include <cmath>
#include <numeric>
#include <string>

#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace cr {

double FPSMeter::Now() const { return engine().clock().unscaledTime; }

void FPSMeter::Start() { Begin(Now()); }

void FPSMeter::Update() { Tick(Now()); }

void FPSMeter::Begin(double now) {
  if (windowLength < 1) {
    LogError("FPSMeter: windowLength {} is less than 1; using 1", windowLength);
    windowLength = 1;
  }
  dt_msec.assign(static_cast<size_t>(windowLength), 0.0);
  pointer = 0;
  prevTime = now;
}

void FPSMeter::Tick(double now) {
  // A Tick without Begin opens the window itself, so its first frame time is 0 and no rate is
  // shown.
  if (dt_msec.empty()) Begin(now);
  dt_msec[static_cast<size_t>(pointer)] = (now - prevTime) * 1000.0;
  prevTime = now;
  pointer = (pointer + 1) % static_cast<int>(dt_msec.size());
  const double sum = std::accumulate(dt_msec.begin(), dt_msec.end(), 0.0);
  // No time has passed over the whole window (the very first frames): no rate to show yet.
  if (sum <= 0.0) return;
  // Five frames of 20 ms sum to 100, giving 5 * 1000 / 100 = 50.
  fps = static_cast<float>(static_cast<double>(dt_msec.size()) * 1000.0 / sum);
  if (UIText* text = fpsText.Get()) text->text = std::to_string(std::lround(fps));
}

}  // namespace cr
