#pragma once
// The game's end of the controller bridge. At start it fills SnrInput's table, registers
// the button and controller-calibration callbacks and starts the Bluetooth scan; it
// re-publishes what arrives as two class-wide events, remembers which hand holds the
// controller (odd: left, even: right; 0 until a calibration completes) and hangs the
// pointer model on that hand.
//
// A calibration report moves the pointer to the calibrating hand as soon as that hand's
// calibration begins; `hand` changes only when one completes. A report for hand -1 (no
// controller) removes this behaviour's node, the pointer with it if it is a child, for the
// rest of the scene. With attachToSkelJoint the pointer instead follows the stick figure's
// hand every frame.
//
// The bridge keeps the registered callables after this behaviour is gone; they reach it
// through a handle and do nothing once it is destroyed.

#include <cstdint>

#include "platform/core/event.h"
#include "platform/engine/engine.h"
#include "tracking/controller/controller.h"

namespace cr {

class PointerRotation;

class PointerPassing : public Behaviour {
  CR_TYPE_NAME(PointerPassing)

 public:
  using ClickAction = Delegate<void(int32_t buttonID, int32_t eventID)>;
  using CalibrationAction = Delegate<void(int32_t handID, float progress)>;

  // ---- settings
  Ref<Node> pointerObject;
  Ref<Node> leftHand;
  Ref<Node> rightHand;
  Ref<PointerRotation> leftHandRotator;
  Ref<PointerRotation> rightHandRotator;
  bool attachToSkelJoint = false;

  // ---- class-wide state
  static inline int32_t hand = 0;
  static inline Event<int32_t, int32_t> OnPressed;
  // progress in percent, 0..100
  static inline Event<int32_t, float> OnCalibration;

  static bool IsLeft(int32_t handID) { return handID % 2 != 0; }

  void Start() override;
  void Update() override;

  // The bridge callbacks.
  void ButtonsCallback(int32_t buttonID, int32_t eventID);
  void ControllerCalibrationCallback(int32_t handID, float progress);

  void ResetPosition();
  void DoBLEScan(Quat rot);

  static void ResetForTests();

 private:
  velkora::PublicNativeImporter::ButtonCallback buttonsCallback;
  velkora::PublicNativeImporter::ControllerCalibrationCallback controllerCalibrationCallback;
};

}  // namespace cr
