/*
 * Checks the text, picture and colour that TPoseCalibrationUI shows while a real TPoseCalibration
 * runs. Frame feeds a skeleton to the tracker and runs the engine; the calibration reacts to the
 * pose and the UI reflects its start, progress, failure or success. Whether a calibration has ever
 * succeeded is static state that changes how a later failure looks, so it is reset around each
 * test.
 */
#include "calibration/t_pose_calibration_ui.h"

#include <gtest/gtest.h>

#include "calibration/t_pose_calibration.h"
#include "services/current_user_tracker.h"
#include "tests/support/skeletons.h"

namespace cr {
namespace {

constexpr double kFrame = 1.0 / 60.0;

TEST(TPoseCalibrationUIFormatTest, PercentIsRoundedToAWholeNumber) {
  struct Case {
    float progress;
    const char* text;
  };
  // Rounding goes to the nearest whole number: 0.504 is 50.4 and gives 50, 0.996 is 99.6 and gives
  // 100, so 100% can appear before progress reaches 1.
  for (Case c : {Case{0, "Calibration\n0%"}, Case{0.504f, "Calibration\n50%"},
                 Case{0.996f, "Calibration\n100%"}, Case{1, "Calibration\n100%"}}) {
    EXPECT_EQ(TPoseCalibrationUI::FormatProgress("Calibration\n{0:0}%", c.progress), c.text);
  }
  // Both placeholder forms are replaced, wherever they occur in the text.
  EXPECT_EQ(TPoseCalibrationUI::FormatProgress("{0} of {0:0}", 0.25f), "25 of 25");
}

class TPoseCalibrationUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentUserTracker::ResetForTests();
    TPoseCalibration::ResetForTests();
    TPoseCalibrationUI::ResetForTests();
    calibration = &engine.CreateNode("Calibration").AddComponent<TPoseCalibration>();
    // Half a second is 30 frames, which leaves room for a full hold within the 60 frames the test
    // allows.
    calibration->calibrationTime = 0.5f;
    auto& canvas = engine.CreateNode("Canvas");
    text = &engine.CreateNode("Status").AddComponent<UIText>();
    image = &engine.CreateNode("Progress").AddComponent<UIImage>();
    text->node().transform().SetParent(&canvas.transform(), false);
    image->node().transform().SetParent(&canvas.transform(), false);
    // Two separate sprite objects, so that comparing pointers tells which picture is shown.
    start = std::make_shared<Sprite>();
    progress = std::make_shared<Sprite>();
    ui = &canvas.AddComponent<TPoseCalibrationUI>();
    ui->calibrationStatusText = Ref<UIText>(text);
    ui->calibrationImage = Ref<UIImage>(image);
    ui->spriteCalibrationStart = start;
    ui->spriteCalibreationProgress = progress;
    // Green grows from 0 with progress, which the colour check during the hold relies on.
    ui->imageGradient = Gradient({{0, Color::red()}, {1, Color::green()}});
  }
  void TearDown() override {
    CurrentUserTracker::ResetForTests();
    TPoseCalibration::ResetForTests();
    TPoseCalibrationUI::ResetForTests();
  }
  void Frame(const velkora::Skeleton& skeleton) {
    auto data = testing::DataOf({skeleton});
    CurrentUserTracker::OnSkeletonFrame(data.get());
    engine.RunFrame(kFrame);
  }

  Engine engine;
  TPoseCalibration* calibration = nullptr;
  TPoseCalibrationUI* ui = nullptr;
  UIText* text = nullptr;
  UIImage* image = nullptr;
  SpritePtr start, progress;
};

TEST_F(TPoseCalibrationUITest, WalksThroughStartProgressDoneAndTheAfterText) {
  auto pose = testing::TPoseSkeleton();
  auto away = pose;
  // A head without confidence is the only difference from the pose, and it is enough to break it
  // off.
  testing::JointOf(away, velkora::JointType::Head).confidence = 0;

  Frame(away);
  EXPECT_EQ(text->text, "Stand in T-pose for calibration");
  EXPECT_FLOAT_EQ(ui->cooldown, 0.5f);

  Frame(pose);
  EXPECT_EQ(text->text, "Calibration\n0%");
  EXPECT_TRUE(image->enabled());
  EXPECT_EQ(image->sprite, progress);

  // A failure before any success: the start picture, the image stays.
  Frame(away);
  EXPECT_EQ(text->text, "Stand in T-pose for calibration");
  EXPECT_EQ(image->sprite, start);
  EXPECT_TRUE(image->enabled());

  bool done = false;
  for (int i = 0; i < 60 && !done; ++i) {
    Frame(pose);
    done = text->text == "Calibration\nDone";
    // Frames at 0% are skipped because the gradient is still pure red there. Each frame adds about
    // 3.3%, so the next texts are 3% and 7%.
    if (!done && text->text != "Calibration\n0%") {
      EXPECT_EQ(text->text.rfind("Calibration\n", 0), 0u);
      EXPECT_GT(image->color.g, 0.0f);
    }
  }
  ASSERT_TRUE(done);
  EXPECT_TRUE(TPoseCalibrationUI::CalibratedOnce());
  EXPECT_FALSE(image->enabled());

  // "Done" stays for the cooldown of game time, then the after-calibration text (empty).
  for (int i = 0; i < 25; ++i) Frame(away);
  EXPECT_EQ(text->text, "Calibration\nDone");
  // The 25 frames above last about 0.42 s, less than the cooldown of 0.5 s; ten more make 0.58 s
  // and pass it.
  for (int i = 0; i < 10; ++i) Frame(away);
  EXPECT_EQ(text->text, "");

  // A failure after a success hides the image and keeps the after-calibration text.
  ui->tooltipAfterFirstCalibration = "Calibrated";
  // The 35 frames without the pose also outlast the calibration's own rest after a success, so it
  // can start again here.
  for (int i = 0; i < 3; ++i) Frame(pose);
  ASSERT_TRUE(image->enabled());
  Frame(away);
  EXPECT_EQ(text->text, "Calibrated");
  EXPECT_FALSE(image->enabled());
}

}  // namespace
}  // namespace cr
