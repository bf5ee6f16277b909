/*
 * Shows the calibration's progress to the player by listening to its four events: start and
 * progress write the percentage and show or colour the image, success and failure lead back to the
 * instructions. A process-wide flag, set at the first success, chooses between the first-time
 * instructions with the image and the later ones without it, also for a copy created afterwards.
 * The label, the image and the calibration may each be absent; that part is then left alone.
 */
#include "calibration/t_pose_calibration_ui.h"

#include <cmath>

#include "calibration/t_pose_calibration.h"

namespace cr {
namespace {

bool calibratedOnce = false;

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  // The search resumes behind the inserted text, so a replacement that contains the pattern is not
  // replaced again.
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

}  // namespace

bool TPoseCalibrationUI::CalibratedOnce() { return calibratedOnce; }
void TPoseCalibrationUI::ResetForTests() { calibratedOnce = false; }

std::string TPoseCalibrationUI::FormatProgress(const std::string& format, float progress) {
  // Whole percent, halves away from zero.
  const std::string percent = std::to_string(std::lround(progress * 100.0f));
  // For a progress of 0.456 the default format gives 46% on its second line.
  std::string text = format;
  ReplaceAll(text, "{0:0}", percent);
  ReplaceAll(text, "{0}", percent);
  return text;
}

void TPoseCalibrationUI::Start() {
  SetText("");
  if (auto* found = TPoseCalibration::Instance()) {
    calibration_ = Ref<TPoseCalibration>(found);
    // The calibration rests for this same time after a success, so the tooltip comes back about
    // when a new pose can be recognised.
    cooldown = found->CalibrationTime();
    found->onStart += Delegate<void()>::FromCallable(this, [this] { OnStart(); });
    found->onProgress +=
        Delegate<void(float)>::FromCallable(this, [this](float p) { OnProgress(p); });
    found->onSuccess += Delegate<void(Quat)>::FromCallable(this, [this](Quat) { OnSuccess(); });
    found->onFail += Delegate<void()>::FromCallable(this, [this] { OnFail(); });
  }
  SetText(Tooltip());
  if (calibratedOnce) ShowImage(false);
}

void TPoseCalibrationUI::OnDestroy() {
  auto* c = calibration_.Get();
  if (c == nullptr) return;
  c->onStart.RemoveTarget(this);
  c->onProgress.RemoveTarget(this);
  c->onSuccess.RemoveTarget(this);
  c->onFail.RemoveTarget(this);
}

const std::string& TPoseCalibrationUI::Tooltip() const {
  return calibratedOnce ? tooltipAfterFirstCalibration : startTooltip;
}

void TPoseCalibrationUI::SetText(const std::string& text) {
  if (auto* label = calibrationStatusText.Get()) label->text = text;
}

void TPoseCalibrationUI::ShowImage(bool shown) {
  if (auto* image = calibrationImage.Get()) image->SetEnabled(shown);
}

void TPoseCalibrationUI::OnStart() {
  SetText(FormatProgress(calibrationProcessFormat, 0));
  if (auto* image = calibrationImage.Get()) {
    image->SetEnabled(true);
    image->sprite = spriteCalibreationProgress;
  }
}

void TPoseCalibrationUI::OnProgress(float progress) {
  SetText(FormatProgress(calibrationProcessFormat, progress));
  if (auto* image = calibrationImage.Get()) image->color = imageGradient.Evaluate(progress);
}

void TPoseCalibrationUI::OnSuccess() {
  SetText("Calibration\nDone");
  calibratedOnce = true;
  ShowImage(false);
  StartRoutine(ShowTooltipAfter(cooldown));
}

Routine TPoseCalibrationUI::ShowTooltipAfter(float seconds) {
  co_await WaitForSeconds(seconds);
  SetText(Tooltip());
}

void TPoseCalibrationUI::OnFail() {
  if (calibratedOnce) {
    SetText(tooltipAfterFirstCalibration);
    // OnStart showed the image for this attempt, so it is hidden again.
    ShowImage(false);
    return;
  }
  SetText(startTooltip);
  if (auto* image = calibrationImage.Get()) image->sprite = spriteCalibrationStart;
}

}  // namespace cr
