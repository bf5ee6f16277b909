/*
 * Queues button and calibration events and hands them to the registered handlers. Set and
 * StartScanning only fill the queues or arm calibrationStep_; Deliver alone calls out, so a
 * handler runs when Deliver does and not inside a setting call. Stick and recenter values skip the
 * queues and can be read back at once.
 */
#include "sim/engine/controller.h"

#include <algorithm>
#include <sstream>

#include "sim/engine/config_values.h"

namespace velkorasim {
namespace {

constexpr size_t kMaxQueuedControllerEvents = 256;

}  // namespace

void SimulatedController::StartScanning() {
  if (present_) {
    calibrationStep_ = 0;
  } else if (calibrationQueue_.size() < kMaxQueuedControllerEvents) {
    // Without a controller one report with hand -1 goes out at the next Deliver; when the queue is
    // full the request is dropped.
    calibrationQueue_.push_back({-1, 0.0f});
  }
}

void SimulatedController::Stick(float* x, float* y) const {
  if (x) *x = stickX_;
  if (y) *y = stickY_;
}

void SimulatedController::Recenter(int32_t userId, float angle, float yaw) {
  std::ostringstream out;
  out.precision(9);
  out << userId << "," << angle << "," << yaw;
  lastRecenter_ = out.str();
}

int32_t SimulatedController::Set(const std::string& field, const std::string& value,
                                 std::string& why) {
  auto bad = [&](const char* text) {
    why = text;
    return kBadConfigValue;
  };
  bool b = false;
  int i = 0;
  if (field == "Present") {
    if (!ParseBool(value, b)) return bad("expected 0 or 1");
    present_ = b;
    return kOk;
  }
  if (field == "Hand" || field == "Calibrate") {
    if (value == "left")
      hand_ = 1;
    else if (value == "right")
      hand_ = 2;
    else if (field == "Hand" || !value.empty())
      return bad("expected left or right");
    if (field == "Calibrate") StartScanning();
    return kOk;
  }
  if (field == "Press" || field == "Release" || field == "Click") {
    if (!ParseInt(value, i) || (i != 1 && i != 2 && i != 4 && i != 8))
      return bad("expected 1, 2, 4 or 8");
    // Room for two events is asked for even by Press and Release, which add one: with 255 queued,
    // 255 + 2 exceeds 256 and the value is refused.
    if (buttonQueue_.size() + 2 > kMaxQueuedControllerEvents)
      return bad("too many queued button events");
    // Click adds both events, 2 before 1, so the handler sees the press first.
    if (field != "Release") buttonQueue_.push_back({i, 2});
    if (field != "Press") buttonQueue_.push_back({i, 1});
    return kOk;
  }
  if (field == "Stick") {
    float xy[2];
    if (!ParseFloats(value, 2, xy)) return bad("expected x,y");
    stickX_ = std::clamp(xy[0], -1.0f, 1.0f);
    stickY_ = std::clamp(xy[1], -1.0f, 1.0f);
    return kOk;
  }
  return kConfigNotFound;
}

void SimulatedController::Deliver() {
  if (calibrationStep_ >= 0) {
    calibrationQueue_.push_back({hand_, calibrationStep_ * 10.0f});
    // Step 10 queues 100 %, then the counter goes back to -1, so a run takes eleven calls.
    if (++calibrationStep_ > 10) calibrationStep_ = -1;
  }
  // Handlers may queue more; those wait for the next update.
  auto buttons = std::exchange(buttonQueue_, {});
  auto calibration = std::exchange(calibrationQueue_, {});
  for (auto [button, event] : buttons)
    if (buttonCallback_) buttonCallback_(button, event);
  for (auto [hand, progress] : calibration)
    if (calibrationCallback_) calibrationCallback_(hand, progress);
}

}  // namespace velkorasim
