#pragma once
// The calibration screen before the player's eyes: the sensor's mirrored colour picture and
// the current user painted red on two quads, a progress text, the controller's calibration
// progress, and a panel while the sensor connection is lost.
//
// The sensor's depth, colour and user streams are on only while the screen needs them:
// before the first successful calibration all the time; after it, a new attempt switches
// them on, each progress report above 1 % keeps them on, and they close 0.5 s of game time
// after the reports stop, or at once on success.
//
// While the sensor connection is lost the panel stays up, even when the calibration's
// progress (which goes on from the last skeleton) switches the streams on again.
//
// Without a working tracking start-up the screen switches its node off (except on an
// iPhone host, which has no such start-up).

#include <cstdint>

#include "platform/engine/engine.h"
#include "platform/render/renderers.h"
#include "platform/render/texture.h"
#include "platform/render/ui.h"

namespace cr {

class TPoseCalibration;

class RGBCalibrationVisualizer : public Behaviour {
  CR_TYPE_NAME(RGBCalibrationVisualizer)

 public:
  static constexpr float kStartDelay = 0.1f;
  static constexpr float kCloseAfter = 0.5f;

  // ---- settings
  Ref<MeshRenderer> sprt;       // shows the colour picture
  Ref<MeshRenderer> sprtColor;  // shows the user picture
  Ref<Node> BackGround;
  Ref<Node> ConnectionLostItems;
  Ref<Node> VisualiserItems;
  Ref<Node> headAnchor;
  Ref<TextMesh> progressText;
  Ref<Node> controllerCalibrationUI;
  Ref<UIImage> controllerProgressbar;
  bool autoFindGvrHead = false;

  // ---- state
  Ref<Node> stackPoint;
  bool streamingEnabled = false;
  bool calibratedOnce = false;
  bool firstCalibrationEvent = true;
  float calibrationTimeOut = 0;
  // Between a connection time-out and the reconnect.
  bool connectionLost = false;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void StartStream();
  void CloseStream(Quat rotation);
  void ChangeProgress(float progress);
  void OnCalibrationFail();
  void OnNewTextures(const TexturePtr& colour, const TexturePtr& user);
  void OnConnectionLost();
  void OnConnectionBack();
  void OnControllerCalibration(int32_t handID, float progress);

  // The progress text for a fraction 0..1.
  static std::string ProgressText(float progress);

 private:
  Routine StartAfterDelay();
  void Subscribe();
  void Unsubscribe();

  Ref<TPoseCalibration> calibration_;
  RoutineHandle starting_;
  bool subscribed_ = false;
};

}  // namespace cr
