#pragma once
// The simulated hand-held controller: button events and calibration progress queued by the
// "Simulator.Controller." settings and by scanning, and delivered to the registered
// callbacks at the start of the next engine update; the stick position; the last recenter.

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "sim/engine/data_items.h"

namespace velkorasim {

class SimulatedController {
 public:
  void SetButtonCallback(ButtonCallback cb) { buttonCallback_ = cb; }
  void SetCalibrationCallback(ControllerCalibrationCallback cb) { calibrationCallback_ = cb; }

  // Starts a calibration run (0..100 % in steps of 10, one step per update) for the holding
  // hand, or reports hand -1 when no controller answers.
  void StartScanning();
  void Stick(float* x, float* y) const;
  void Recenter(int32_t userId, float angle, float yaw);
  const std::string& LastRecenter() const { return lastRecenter_; }

  // Applies "Simulator.Controller.<field>" = value: kOk, kBadConfigValue (why says why) or
  // kConfigNotFound for an unknown field.
  int32_t Set(const std::string& field, const std::string& value, std::string& why);

  // Delivers what was queued before this call; handlers may queue more for the next one.
  void Deliver();

 private:
  ButtonCallback buttonCallback_ = nullptr;
  ControllerCalibrationCallback calibrationCallback_ = nullptr;
  std::deque<std::pair<int32_t, int32_t>> buttonQueue_;
  std::deque<std::pair<int32_t, float>> calibrationQueue_;
  bool present_ = true;
  int32_t hand_ = 2;
  int calibrationStep_ = -1;  // -1: not calibrating; 0..10 steps of 10 %
  float stickX_ = 0, stickY_ = 0;
  std::string lastRecenter_;
};

}  // namespace velkorasim
