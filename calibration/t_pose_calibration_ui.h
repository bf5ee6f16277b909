#pragma once
// Tells the player what to do during calibration and how far it has come: a status text
// and a progress image coloured along a gradient.

#include <string>

#include "platform/engine/engine.h"
#include "platform/render/gradient.h"
#include "platform/render/ui.h"

namespace cr {

class TPoseCalibration;

class TPoseCalibrationUI : public Behaviour {
 public:
  CR_TYPE_NAME(TPoseCalibrationUI)

  Ref<UIText> calibrationStatusText;
  std::string startTooltip = "Stand in T-pose for calibration";
  std::string tooltipAfterFirstCalibration;
  // "{0:0}" stands for the percentage rounded to a whole number ("{0}" works too).
  std::string calibrationProcessFormat = "Calibration\n{0:0}%";
  Ref<UIImage> calibrationImage;
  SpritePtr spriteCalibrationStart;
  SpritePtr spriteCalibreationProgress;
  Gradient imageGradient;
  float cooldown = 0;

  // True from the first successful calibration for the rest of the process.
  static bool CalibratedOnce();
  static void ResetForTests();

  // The progress text for a fraction 0..1.
  static std::string FormatProgress(const std::string& format, float progress);

  void Start() override;
  void OnDestroy() override;

 private:
  void OnStart();
  void OnProgress(float progress);
  void OnSuccess();
  void OnFail();
  Routine ShowTooltipAfter(float seconds);
  void SetText(const std::string& text);
  void ShowImage(bool shown);
  const std::string& Tooltip() const;

  Ref<TPoseCalibration> calibration_;
};

}  // namespace cr
