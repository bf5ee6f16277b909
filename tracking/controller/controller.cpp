#include "tracking/controller/controller.h"

#include <exception>
#include <mutex>
#include <utility>

#include "platform/core/log.h"
#include "tracking/native/binding.h"
#include "tracking/native/receivers.h"

namespace velkora {
namespace {

namespace api = native::api;

// One registered callable per callback kind; the native side calls the trampolines.
template <class Callable>
class Slot {
 public:
  void Set(Callable callable) {
    std::lock_guard lock(mutex_);
    callable_ = std::move(callable);
  }
  bool Empty() {
    std::lock_guard lock(mutex_);
    return !callable_;
  }
  template <class... Args>
  void Invoke(Args... args) {
    Callable callable;
    {
      std::lock_guard lock(mutex_);
      callable = callable_;  // the handler may register again while it runs
    }
    if (callable) callable(args...);
  }

 private:
  std::mutex mutex_;
  Callable callable_;
};

Slot<PublicNativeImporter::ButtonCallback>& Buttons() {
  static auto* slot = new Slot<PublicNativeImporter::ButtonCallback>;  // native code may call late
  return *slot;
}
Slot<PublicNativeImporter::ControllerCalibrationCallback>& Calibration() {
  static auto* slot = new Slot<PublicNativeImporter::ControllerCalibrationCallback>;
  return *slot;
}
Slot<NativeImporterMarker::MarkerCallback>& Markers() {
  static auto* slot = new Slot<NativeImporterMarker::MarkerCallback>;
  return *slot;
}

// No error may run out through the native side's frames. Controller callbacks fire inside
// the engine's update: a handler's error is kept like a data callback's and thrown by that
// update once the engine has returned, so the update's other events and its frame still
// arrive. Markers come outside any update, so their handler's error is logged.
void ButtonTrampoline(int32_t buttonID, int32_t eventID) {
  try {
    Buttons().Invoke(buttonID, eventID);
  } catch (...) {
    native::StoreCallbackError(std::current_exception());
  }
}
void CalibrationTrampoline(int32_t handID, float progress) {
  try {
    Calibration().Invoke(handID, progress);
  } catch (...) {
    native::StoreCallbackError(std::current_exception());
  }
}
void MarkerTrampoline(float* values, int32_t length) {
  try {
    Markers().Invoke(values, length);
  } catch (const std::exception& e) {
    cr::LogError("Marker callback failed: {}", e.what());
  } catch (...) {
    cr::LogError("Marker callback failed");
  }
}

}  // namespace

void PublicNativeImporter::velkora_OnButtonUpdate(ButtonCallback callback) {
  const bool registering = static_cast<bool>(callback);
  api::OnButtonUpdate.Get();  // a missing entry point fails before anything changes
  Buttons().Set(std::move(callback));
  api::OnButtonUpdate(registering ? &ButtonTrampoline : nullptr);
}

void PublicNativeImporter::velkora_OnControllerCalibration(ControllerCalibrationCallback callback) {
  const bool registering = static_cast<bool>(callback);
  api::OnControllerCalibration.Get();
  Calibration().Set(std::move(callback));
  api::OnControllerCalibration(registering ? &CalibrationTrampoline : nullptr);
}

void PublicNativeImporter::velkora_doBLEScanning() { api::doBLEScanning(); }

void PublicNativeImporter::velkora_getStickPosition(float& x, float& y) {
  api::getStickPosition(&x, &y);
}

void PublicNativeImporter::velkora_Recenter(int32_t userId, float sensorRotationAngle,
                                            float yAngle) {
  api::Recenter(userId, sensorRotationAngle, yAngle);
}

void NativeImporterMarker::velkora_OnMarkerUpdate(MarkerCallback callback) {
  const bool registering = static_cast<bool>(callback);
  api::OnMarkerUpdate.Get();
  Markers().Set(std::move(callback));
  api::OnMarkerUpdate(registering ? &MarkerTrampoline : nullptr);
}

}  // namespace velkora
