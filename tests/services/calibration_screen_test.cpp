// The calibration screen: its progress text, when the sensor streams are on, the
// connection panel and the controller's calibration bar.
#include <gtest/gtest.h>

#include <memory>

#include "calibration/t_pose_calibration.h"
#include "platform/render/renderers.h"
#include "platform/render/ui.h"
#include "pointer/pointer_passing.h"
#include "services/rgb_calibration_visualizer.h"
#include "services/sensor_disconnect_checker.h"
#include "tests/services/manager_fixture.h"

namespace cr {
namespace {

class CalibrationScreen : public ManagerTest {
 protected:
  // The base goes first because it resets the tracking statics that the manager relies on. Manager
  // and calibration exist before the screen is built, so the screen can find both when it starts.
  void SetUp() override {
    ManagerTest::SetUp();
    TPoseCalibration::ResetForTests();
    SensorDisconnectChecker::ResetForTests();
    PointerPassing::ResetForTests();
    manager = &CreateManager();
    calibration = &engine->CreateNode("Calibration").AddComponent<TPoseCalibration>();
    ASSERT_EQ(TPoseCalibration::Instance(), calibration);

    // The scope holds Awake back until it closes at the end of SetUp, so the screen wakes with all
    // its references in place. Adding a component outside it would wake that component before its
    // fields are set.
    Engine::BuildScope scope(*engine);
    Node& root = engine->CreateNode("Screen");
    auto& v = root.AddComponent<RGBCalibrationVisualizer>();
    v.sprt = &root.CreateChild("Colour").AddComponent<MeshRenderer>(PrimitiveType::Quad);
    v.sprtColor = &root.CreateChild("User").AddComponent<MeshRenderer>(PrimitiveType::Quad);
    v.BackGround = &root.CreateChild("BackGround");
    v.ConnectionLostItems = &root.CreateChild("ConnectionLostItems");
    v.VisualiserItems = &root.CreateChild("VisualiserItems");
    v.progressText = &root.CreateChild("Progress").AddComponent<TextMesh>();
    Node& ui = root.CreateChild("Controller");
    v.controllerCalibrationUI = &ui;
    v.controllerProgressbar = &ui.AddComponent<UIImage>();
    screen = &v;
  }
  // The engine goes first, so the components are destroyed before the statics they use are reset.
  // The base's own engine reset then finds nothing left to destroy.
  void TearDown() override {
    engine.reset();
    TPoseCalibration::ResetForTests();
    SensorDisconnectChecker::ResetForTests();
    PointerPassing::ResetForTests();
    ManagerTest::TearDown();
  }
  // An unset or destroyed node counts as not shown. Only the node's own switch is read, not its
  // parents'.
  bool Shown(const Ref<Node>& n) const { return n.Get() && n->activeSelf(); }
  // Asks both sides: the screen's wish to stream and the module states the manager has applied.
  // All three streams must be on, so one missing module fails the check.
  bool Streaming() const {
    const auto flags = manager->AppliedModuleStates();
    return screen->streamingEnabled && flags.depth && flags.color && flags.user;
  }
  // Rounds to the nearest whole frame, so a quotient just under an integer loses none: 0.05 s is 3
  // frames, 0.2 s is 12.
  void RunSeconds(double s) { RunFrames(static_cast<int>(s / kFrame + 0.5)); }

  VelkoraManager* manager = nullptr;
  TPoseCalibration* calibration = nullptr;
  RGBCalibrationVisualizer* screen = nullptr;
};

// The first check comes after 3 frames (0.05 s) and the second after 9 (0.15 s), one on each side
// of the tenth of a second.
TEST_F(CalibrationScreen, TheStreamsComeOnAfterATenthOfASecondAndStayUntilTheFirstSuccess) {
  RunSeconds(0.05);
  EXPECT_FALSE(screen->streamingEnabled);
  RunSeconds(0.1);
  EXPECT_TRUE(Streaming());
  EXPECT_TRUE(Shown(screen->VisualiserItems));
  RunSeconds(2.0);
  EXPECT_TRUE(Streaming());

  // The event calls its listeners at once, so the checks below need no frame in between.
  calibration->onSuccess.Invoke(kIdentity);
  EXPECT_FALSE(screen->streamingEnabled);
  EXPECT_FALSE(manager->AppliedModuleStates().depth);
  EXPECT_FALSE(Shown(screen->BackGround));
  EXPECT_FALSE(screen->sprt->enabled());
}

TEST_F(CalibrationScreen, ProgressTextAndWhichReportsKeepTheStreamOn) {
  RunSeconds(0.2);
  calibration->onSuccess.Invoke(kIdentity);
  // The text rounds to the nearest percent, so 0.009 reads 1% and not 0%, yet it is too small to
  // open the stream.
  const struct {
    float progress;
    const char* text;
    bool streams;
  } cases[] = {
      {0.5f, "CALIBRATION  50%", true},
      {0.009f, "CALIBRATION  1%", false},
      {0.0f, "CALIBRATION  0%", false},
      {1.0f, "CALIBRATION  100%", true},
  };
  for (const auto& k : cases) {
    // Closed before each report, so streamingEnabled shows what this report did and not what the
    // case before left on.
    screen->CloseStream(kIdentity);
    calibration->onProgress.Invoke(k.progress);
    EXPECT_EQ(screen->progressText->text, k.text);
    EXPECT_EQ(screen->streamingEnabled, k.streams) << k.progress;
  }
}

// After a first success a new attempt opens the stream, and it closes 0.5 s after the
// progress reports stop.
TEST_F(CalibrationScreen, ARecalibrationWhoseProgressStopsClosesTheStreamAgain) {
  RunSeconds(0.2);
  calibration->onSuccess.Invoke(kIdentity);
  calibration->onStart.Invoke();
  EXPECT_TRUE(Streaming());
  // One report per frame for a third of a second. Each report puts the closing off, so the stream
  // must still be on afterwards.
  for (int i = 0; i < 20; ++i) {
    calibration->onProgress.Invoke(0.3f);
    RunFrames(1);
  }
  EXPECT_TRUE(Streaming());
  // With the frame run after the last report this makes 25 silent frames, about 0.42 s. The next
  // 12 bring it to about 0.62 s, past the half second.
  RunSeconds(0.4);
  EXPECT_TRUE(Streaming());
  RunSeconds(0.2);
  EXPECT_FALSE(screen->streamingEnabled);
  EXPECT_FALSE(manager->AppliedModuleStates().color);
}

// The same 70% and failure are played twice; only the success between them differs, and after it
// the failure leaves the text alone.
TEST_F(CalibrationScreen, FailureBeforeTheFirstSuccessResetsTheText) {
  RunSeconds(0.2);
  calibration->onProgress.Invoke(0.7f);
  calibration->onFail.Invoke();
  EXPECT_EQ(screen->progressText->text, "CALIBRATION  0%");
  calibration->onSuccess.Invoke(kIdentity);
  calibration->onProgress.Invoke(0.7f);
  calibration->onFail.Invoke();
  EXPECT_EQ(screen->progressText->text, "CALIBRATION  70%");
}

// The panel comes with the time-out and goes with the reconnect; progress meanwhile does
// not take it down.
TEST_F(CalibrationScreen, TheConnectionPanelShowsUntilTheSensorIsBack) {
  RunSeconds(0.2);
  SensorDisconnectChecker::SensorConnectionTimeOut.Invoke();
  EXPECT_TRUE(Shown(screen->ConnectionLostItems));
  EXPECT_TRUE(Shown(screen->BackGround));
  EXPECT_FALSE(Shown(screen->VisualiserItems));
  // Progress of 50% would otherwise open the stream, so this is the report that could wrongly
  // bring the pictures back.
  calibration->onProgress.Invoke(0.5f);
  EXPECT_TRUE(Shown(screen->ConnectionLostItems));
  EXPECT_FALSE(Shown(screen->VisualiserItems));

  SensorDisconnectChecker::SensorReconnected.Invoke();
  EXPECT_FALSE(Shown(screen->ConnectionLostItems));
  EXPECT_TRUE(Shown(screen->VisualiserItems));

  // Back while not streaming: background and pictures stay off.
  calibration->onSuccess.Invoke(kIdentity);
  SensorDisconnectChecker::SensorConnectionTimeOut.Invoke();
  SensorDisconnectChecker::SensorReconnected.Invoke();
  EXPECT_FALSE(Shown(screen->BackGround));
  EXPECT_FALSE(Shown(screen->VisualiserItems));
  EXPECT_FALSE(Shown(screen->ConnectionLostItems));
}

TEST_F(CalibrationScreen, TheControllerBarFollowsTheControllersCalibration) {
  RunFrames(1);
  // The cases run in order on one screen, and progress here goes from 0 to 100, so 50 fills half
  // the bar. The three after it leave the fill at 0.5, which shows that their own values were not
  // taken over.
  const struct {
    int hand;
    float progress;
    bool shown;
    float fill;
  } cases[] = {
      {0, 50, true, 0.5f},        // half filled
      {-1, 30, false, 0.5f},      // no controller: hidden
      {1, 0.0005f, false, 0.5f},  // too little: ignored
      {-2, 40, false, 0.5f},      // ignored
      {0, 100, false, 1.0f},      // filled, shown and at once hidden
  };
  for (const auto& k : cases) {
    PointerPassing::OnCalibration.Invoke(k.hand, k.progress);
    EXPECT_EQ(Shown(screen->controllerCalibrationUI), k.shown) << k.hand << " " << k.progress;
    EXPECT_FLOAT_EQ(screen->controllerProgressbar->fillAmount(), k.fill);
  }
}

TEST_F(CalibrationScreen, DisabledItClosesTheStreamAndListensToNothing) {
  RunSeconds(0.2);
  screen->SetEnabled(false);
  EXPECT_FALSE(screen->streamingEnabled);
  EXPECT_FALSE(manager->AppliedModuleStates().depth);
  // Empty holds only because the screen is the sole listener to these events in this scene;
  // another subscriber in the fixture would break the check.
  EXPECT_TRUE(PointerPassing::OnCalibration.Empty());
  EXPECT_TRUE(SensorDisconnectChecker::SensorConnectionTimeOut.Empty());
  EXPECT_TRUE(calibration->onProgress.Empty());
}

}  // namespace
}  // namespace cr

namespace cr {
namespace {

// Without a working tracking start-up the screen switches its node off, except on an
// iPhone host.
TEST(CalibrationScreenStartUp, WithoutTrackingTheScreenRemovesItselfExceptOnAnIPhone) {
  // Each host gets its own engine with no manager in the scene. The statics are reset at the top
  // of each round, and once more after the loop, when the last engine is already gone.
  for (HostKind host : {HostKind::Desktop, HostKind::Android, HostKind::IPhone}) {
    testing::ResetTrackingStatics();
    EngineOptions options;
    options.host = host;
    Engine engine(options);
    Node& node = engine.CreateNode("Screen");
    node.AddComponent<RGBCalibrationVisualizer>();
    engine.RunFrame(kFrame);
    EXPECT_EQ(node.activeSelf(), host == HostKind::IPhone) << static_cast<int>(host);
  }
  testing::ResetTrackingStatics();
}

}  // namespace
}  // namespace cr
