#pragma once
// The bridge to the hand-held controller and to the marker source: the controller
// operations exported by the tracking engine library ("velkora", the same library as the
// engine binding) and the one operation of the "middleware" library. Every operation
// passes its arguments straight through; entry points are looked up on first call and a
// missing library or entry point fails there with a velkora::Exception.
//
// A registration keeps the callable (which may carry its owner, e.g. a bound member) until
// it is replaced; registering an empty callable unregisters. The engine delivers controller
// callbacks on the thread that pumps it (inside its update), so they reach the caller on
// the main thread. An error thrown by a controller handler ends that handler only: the
// update that delivered it throws it after the engine has returned (as data callbacks do).
// An error thrown by a marker handler is logged.

#include <cstdint>
#include <functional>

namespace velkora {

class PublicNativeImporter {
 public:
  // buttonID: a button bit (1, 2, 4, 8); eventID: 2 pressed, 1 released.
  using ButtonCallback = std::function<void(int32_t buttonID, int32_t eventID)>;
  // progress in percent for handID (odd left, even right); handID -1: no controller.
  using ControllerCalibrationCallback = std::function<void(int32_t handID, float progress)>;

  static void velkora_OnButtonUpdate(ButtonCallback callback);
  static void velkora_OnControllerCalibration(ControllerCalibrationCallback callback);
  static void velkora_doBLEScanning();
  // The stick position: the first value is the horizontal axis, the second the vertical.
  static void velkora_getStickPosition(float& x, float& y);
  static void velkora_Recenter(int32_t userId, float sensorRotationAngle, float yAngle);
};

class NativeImporterMarker {
 public:
  // A block of len marker values, lent for the call.
  using MarkerCallback = std::function<void(float* x, int32_t len)>;

  static void velkora_OnMarkerUpdate(MarkerCallback callback);
};

}  // namespace velkora
