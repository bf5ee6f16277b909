/*
 * Drives the calibration screen from events: calibration start, progress and success, new
 * textures, sensor loss and return, and controller calibration. StartStream and CloseStream are
 * the two switches; they set the depth module, the quads and the panels together and record the
 * result in streamingEnabled. Update closes the streams when progress reports stop coming.
 * OnEnable subscribes and starts after a short delay, and OnDisable reverses this, with
 * subscribed_ telling whether there is anything to reverse.
 */
#include "services/rgb_calibration_visualizer.h"

#include <cmath>
#include <string>

#include "calibration/t_pose_calibration.h"
#include "platform/core/log.h"
#include "pointer/pointer_passing.h"
#include "services/back_texture_creator.h"
#include "services/sensor_disconnect_checker.h"
#include "services/velkora_loader.h"
#include "services/velkora_manager.h"

namespace cr {
namespace {

// Controller progress runs from 0 to 100, unlike the 0 to 1 fraction that ChangeProgress takes.
constexpr float kMinControllerProgress = 0.001f;
constexpr float kControllerDone = 99.999f;

// The loaded scenes' tracking manager, if there is one. Not VelkoraManager::Instance():
// that would pin the scene's own manager across scene changes, and the next scene's manager
// would then start a second runtime under it; nor create one on the way out of a scene.
VelkoraManager* ExistingManager() {
  Engine* engine = Engine::TryCurrent();
  return engine ? engine->FindObjectOfType<VelkoraManager>() : nullptr;
}

// A reference that yields no object is skipped, so a scene may leave any of these parts unset.
void Show(const Ref<Node>& node, bool on) {
  if (Node* n = node.Get()) n->SetActive(on);
}
void Show(const Ref<MeshRenderer>& renderer, bool on) {
  if (MeshRenderer* r = renderer.Get()) r->SetEnabled(on);
}

}  // namespace

std::string RGBCalibrationVisualizer::ProgressText(float progress) {
  const float percent = progress * 100.0f;
  return "CALIBRATION  " + std::to_string(static_cast<long>(std::lround(percent))) + "%";
}

void RGBCalibrationVisualizer::OnEnable() {
  if (VelkoraLoader::initState() != INIT_OK && Application::platform() != HostKind::IPhone) {
    // Returning before Subscribe leaves subscribed_ false, so OnDisable finds nothing to close or
    // remove.
    node().SetActive(false);
    return;
  }
  if (autoFindGvrHead) {
    if (TextMesh* text = progressText.Get()) text->SetEnabled(false);
    // The first child is what StartStream later hangs under headAnchor; without a child stackPoint
    // is left as it was.
    if (node().childCount() > 0) stackPoint = &node().GetChild(0);
  }
  Subscribe();
  starting_ = StartRoutine(StartAfterDelay());
}

Routine RGBCalibrationVisualizer::StartAfterDelay() {
  co_await WaitForSeconds(kStartDelay);
  StartStream();
  firstCalibrationEvent = false;
}

void RGBCalibrationVisualizer::Subscribe() {
  BackTextureCreator::newTextureEvent +=
      BackTextureCreator::NewBackGroundCreate::Bind<&RGBCalibrationVisualizer::OnNewTextures>(this);
  if (TPoseCalibration* c = TPoseCalibration::Instance()) {
    // The instance is remembered so that Unsubscribe removes the handlers from the very object
    // that got them. Without an instance the other events are still connected.
    calibration_ = c;
    c->onStart += Delegate<void()>::FromCallable(this, [this] { StartStream(); });
    c->onProgress += Delegate<void(float)>::Bind<&RGBCalibrationVisualizer::ChangeProgress>(this);
    c->onSuccess += Delegate<void(Quat)>::Bind<&RGBCalibrationVisualizer::CloseStream>(this);
    c->onFail += Delegate<void()>::Bind<&RGBCalibrationVisualizer::OnCalibrationFail>(this);
  }
  SensorDisconnectChecker::SensorConnectionTimeOut +=
      Delegate<void()>::Bind<&RGBCalibrationVisualizer::OnConnectionLost>(this);
  SensorDisconnectChecker::SensorReconnected +=
      Delegate<void()>::Bind<&RGBCalibrationVisualizer::OnConnectionBack>(this);
  PointerPassing::OnCalibration +=
      PointerPassing::CalibrationAction::Bind<&RGBCalibrationVisualizer::OnControllerCalibration>(
          this);
  subscribed_ = true;
}

void RGBCalibrationVisualizer::Unsubscribe() {
  if (!subscribed_) return;
  BackTextureCreator::newTextureEvent.RemoveTarget(this);
  if (TPoseCalibration* c = calibration_.Get()) {
    c->onStart.RemoveTarget(this);
    c->onProgress.RemoveTarget(this);
    c->onSuccess.RemoveTarget(this);
    c->onFail.RemoveTarget(this);
  }
  calibration_ = nullptr;
  SensorDisconnectChecker::SensorConnectionTimeOut.RemoveTarget(this);
  SensorDisconnectChecker::SensorReconnected.RemoveTarget(this);
  PointerPassing::OnCalibration.RemoveTarget(this);
  subscribed_ = false;
}

void RGBCalibrationVisualizer::OnDisable() {
  if (!subscribed_) return;  // switched itself off without a tracking start-up
  // The delayed start is stopped first; otherwise it could switch the streams on again after the
  // close.
  StopRoutine(starting_);
  CloseStream(kIdentity);
  Unsubscribe();
}

// Runs again for every progress report above 1 %, not only at the start of an attempt, so each
// step here has to tolerate repetition. Clearing firstCalibrationEvent lets the timer in Update
// run.
void RGBCalibrationVisualizer::StartStream() {
  firstCalibrationEvent = false;
  if (VelkoraManager* manager = ExistingManager()) manager->DepthModuleStart();
  Show(sprt, true);
  Show(sprtColor, true);
  streamingEnabled = true;
  if (autoFindGvrHead) {
    Node* point = stackPoint.Get();
    Node* head = headAnchor.Get();
    if (point && head) {
      // With identity rotation and zero position the point sits exactly at the head anchor and
      // moves with it.
      point->transform().SetParent(head, false);
      point->transform().SetLocalRotation(kIdentity);
      point->transform().SetLocalPosition(Vec3(0));
    }
  }
  // While the sensor is lost the panel stays up: progress reports go on from the last
  // skeleton, and must not hide the news that no picture comes.
  Show(BackGround, true);
  Show(ConnectionLostItems, connectionLost);
  Show(VisualiserItems, !connectionLost);
}

void RGBCalibrationVisualizer::CloseStream(Quat /*rotation*/) {
  Log("closeStream: start");
  if (VelkoraManager* manager = ExistingManager()) manager->DepthModuleClose();
  Show(sprt, false);
  Show(sprtColor, false);
  streamingEnabled = false;
  Show(BackGround, false);
  Show(ConnectionLostItems, false);
  Show(VisualiserItems, false);
  calibratedOnce = true;
  Log("closeStream: end");
}

// A report of 0.01 gives p = 1 and changes only the text; 0.02 gives 2, which restarts the close
// timer and keeps the streams on.
void RGBCalibrationVisualizer::ChangeProgress(float progress) {
  const float p = progress * 100.0f;
  if (TextMesh* text = progressText.Get()) text->text = ProgressText(progress);
  if (p > 1) {
    calibrationTimeOut = 0;
    StartStream();
  }
}

void RGBCalibrationVisualizer::OnCalibrationFail() {
  // Passing 0 resets the text to 0% without starting the streams, since 0 is not above 1. Once
  // calibratedOnce is set, the last text stays.
  if (!calibratedOnce) ChangeProgress(0);
}

void RGBCalibrationVisualizer::Update() {
  // firstCalibrationEvent marks the idle state: it is true until the first StartStream and again
  // after a timed close, which keeps CloseStream from running every frame.
  if (firstCalibrationEvent) return;
  calibrationTimeOut += Time::deltaTime();
  // Before calibratedOnce is set the time adds up without effect. Afterwards, reports must come no
  // more than kCloseAfter apart to keep the picture up.
  if (calibrationTimeOut > kCloseAfter && calibratedOnce) {
    CloseStream(kIdentity);
    calibrationTimeOut = 0;
    firstCalibrationEvent = true;
  }
}

void RGBCalibrationVisualizer::OnNewTextures(const TexturePtr& colour, const TexturePtr& user) {
  // Both are assigned at every announcement because the user texture may first appear later than
  // the colour one.
  if (MeshRenderer* r = sprt.Get()) r->material().SetMainTexture(colour);
  if (MeshRenderer* r = sprtColor.Get()) r->material().SetMainTexture(user);
}

void RGBCalibrationVisualizer::OnConnectionLost() {
  connectionLost = true;
  Show(BackGround, true);
  Show(ConnectionLostItems, true);
  Show(VisualiserItems, false);
}

// streamingEnabled is kept up to date during the loss, so the picture returns only if the streams
// are meant to be on now; if they were closed meanwhile, everything stays hidden.
void RGBCalibrationVisualizer::OnConnectionBack() {
  connectionLost = false;
  Show(ConnectionLostItems, false);
  Show(BackGround, streamingEnabled);
  Show(VisualiserItems, streamingEnabled);
}

// Hand id -1 is the signal to hide the display; other negative ids and progress below 0.001 are
// ignored. Progress 50 fills half the bar, and anything above 99.999 fills it and hides the
// display in the same call.
void RGBCalibrationVisualizer::OnControllerCalibration(int32_t handID, float progress) {
  if (handID == -1) {
    Show(controllerCalibrationUI, false);
    return;
  }
  if (handID < 0 || progress < kMinControllerProgress) return;
  if (UIImage* bar = controllerProgressbar.Get()) bar->SetFillAmount(progress / 100.0f);
  Show(controllerCalibrationUI, true);
  if (progress > kControllerDone) Show(controllerCalibrationUI, false);
}

}  // namespace cr
