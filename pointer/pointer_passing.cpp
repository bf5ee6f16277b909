/*
 * Links the controller bridge to the game's events and to the pointer's place in the scene. Start
 * registers both callables and then starts the scan; from there button reports go straight on to
 * OnPressed, while calibration reports reach OnCalibration first and may then change `hand`,
 * switch the rotators and re-parent the pointer. With attachToSkelJoint set, Update places the
 * pointer instead and the calibration path stops before it touches rotators or parents.
 */
#include "pointer/pointer_passing.h"

#include "avatars/skeleton_avatar.h"
#include "platform/core/log.h"
#include "pointer/pointer_rotation.h"
#include "pointer/snr_input.h"

namespace cr {
namespace {

constexpr float kMinProgress = 0.001f;
constexpr float kCompleteProgress = 99.999f;

}  // namespace

void PointerPassing::Start() {
  // Comes before the registration, so the button table is filled and subscribed when the first
  // button event arrives.
  SnrInput::Init();
  const Ref<PointerPassing> self(this);
  buttonsCallback = [self](int32_t buttonID, int32_t eventID) {
    if (PointerPassing* p = self.Get()) p->ButtonsCallback(buttonID, eventID);
  };
  velkora::PublicNativeImporter::velkora_OnButtonUpdate(buttonsCallback);
  controllerCalibrationCallback = [self](int32_t handID, float progress) {
    if (PointerPassing* p = self.Get()) p->ControllerCalibrationCallback(handID, progress);
  };
  velkora::PublicNativeImporter::velkora_OnControllerCalibration(controllerCalibrationCallback);
  DoBLEScan(kIdentity);
}

void PointerPassing::Update() {
  if (!attachToSkelJoint) return;
  if (Node* pointer = pointerObject.Get()) {
    pointer->transform().SetPosition(IsLeft(hand) ? SkeletonAvatar::leftHandPos
                                                  : SkeletonAvatar::rightHandPos);
  }
}

void PointerPassing::ButtonsCallback(int32_t buttonID, int32_t eventID) {
  if (!OnPressed.Empty()) OnPressed.Invoke(buttonID, eventID);
}

void PointerPassing::ControllerCalibrationCallback(int32_t handID, float progress) {
  // Listeners hear each report, also those for hand -1 or with too little progress, and they run
  // before `hand` changes, so they still read the earlier value.
  if (!OnCalibration.Empty()) OnCalibration.Invoke(handID, progress);
  if (handID == -1) {
    Engine::Current().Destroy(node());
    return;
  }
  // Hand 0 passes this test and is handled as right, since 0 is even.
  if (handID < 0 || progress < kMinProgress) return;
  if (progress > kCompleteProgress) hand = handID;
  if (attachToSkelJoint) return;

  const bool left = IsLeft(handID);
  PointerRotation* chosen = left ? leftHandRotator.Get() : rightHandRotator.Get();
  PointerRotation* other = left ? rightHandRotator.Get() : leftHandRotator.Get();
  // The rotator blends from its node's current rotation, so this makes the blend start from
  // identity instead of an old pose.
  if (chosen) chosen->node().transform().SetRotation(kIdentity);
  if (left) {
    if (other) other->SetEnabled(false);
    if (chosen) chosen->SetEnabled(true);
  } else {
    if (chosen) chosen->SetEnabled(true);
    if (other) other->SetEnabled(false);
  }
  Node* holder = left ? leftHand.Get() : rightHand.Get();
  if (Node* pointer = pointerObject.Get(); pointer && holder) {
    pointer->transform().SetParent(holder, /*worldPositionStays=*/false);
    ResetPosition();
  }
}

void PointerPassing::ResetPosition() {
  if (Node* pointer = pointerObject.Get()) {
    pointer->transform().SetLocalPosition(Vec3(0));
    pointer->transform().SetLocalRotation(kIdentity);
  }
}

void PointerPassing::DoBLEScan(Quat /*rot*/) {
  Log("PointerPassing: starting the Bluetooth scan for the controller");
  velkora::PublicNativeImporter::velkora_doBLEScanning();
}

void PointerPassing::ResetForTests() {
  hand = 0;
  OnPressed.Clear();
  OnCalibration.Clear();
}

}  // namespace cr
