/*
 * Checks that controller and marker callbacks travel from the simulated engine to plain C++
 * callables. Buttons and calibration are triggered through config values or a scan request and
 * delivered inside the next Velkora::Update; marker blocks are sent directly through a simulator
 * entry point, outside any update. Registered callables outlive the test body unless cleared, so
 * the fixture clears two of them and the marker test clears its own.
 */
#include "tracking/controller/controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "sim_fixture.h"
#include "tracking/runtime/modules.h"

namespace velkora::simtest {
namespace {

// An owner whose member functions receive the callbacks.
struct Pointer {
  std::vector<std::pair<int, int>> buttons;
  std::vector<std::pair<int, float>> calibration;
  void OnButton(int32_t id, int32_t event) { buttons.emplace_back(id, event); }
  void OnCalibration(int32_t hand, float progress) { calibration.emplace_back(hand, progress); }
};

class ControllerTest : public SimEngineTest {
 protected:
  void TearDown() override {
    // The registered lambdas refer to a Pointer on the test's stack, which is gone by now. They
    // are removed before the base class takes the engine down.
    PublicNativeImporter::velkora_OnButtonUpdate(nullptr);
    PublicNativeImporter::velkora_OnControllerCalibration(nullptr);
    SimEngineTest::TearDown();
  }
};

TEST_F(ControllerTest, ButtonEventsReachTheOwnerUnchangedAndInOrderInsideTheUpdate) {
  Start();
  Velkora::Run();
  Pointer pointer;
  PublicNativeImporter::velkora_OnButtonUpdate(
      [&pointer](int32_t id, int32_t event) { pointer.OnButton(id, event); });
  Velkora::SetConfigValue("Simulator.Controller.Click", "4");
  Velkora::SetConfigValue("Simulator.Controller.Press", "1");
  EXPECT_TRUE(pointer.buttons.empty());  // queued until the next update
  Velkora::Update();
  // Click queues event 2 and then event 1 for button 4, while Press queues event 2 alone for
  // button 1. The order of the two config calls is kept.
  EXPECT_EQ(pointer.buttons, (std::vector<std::pair<int, int>>{{4, 2}, {4, 1}, {1, 2}}));
}

TEST_F(ControllerTest, AThrowingHandlerLosesNoOtherEventAndNoFrame) {
  Start();
  auto tracker = SkeletonTracker::Create();
  int frames = 0;
  tracker->OnSkeletonUpdateEvent += Handler<SkeletonTracker::OnSkeletonUpdate>(
      this, [&](const std::shared_ptr<SkeletonData>&) { ++frames; });
  Velkora::Run();
  Pointer pointer;
  PublicNativeImporter::velkora_OnButtonUpdate([&pointer](int32_t id, int32_t event) {
    pointer.OnButton(id, event);
    // Throws on the first call only, so the second button event can show that it still arrives.
    if (pointer.buttons.size() == 1) throw std::runtime_error("button handler failed");
  });
  PublicNativeImporter::velkora_OnControllerCalibration([&pointer](int32_t hand, float progress) {
    pointer.OnCalibration(hand, progress);
    if (pointer.calibration.size() == 1) throw std::runtime_error("calibration handler failed");
  });
  Velkora::SetConfigValue("Simulator.Controller.Click", "4");
  PublicNativeImporter::velkora_doBLEScanning();

  // The first error comes out of the update that fired it, after the engine returned.
  try {
    Velkora::Update();
    ADD_FAILURE() << "the handler's error must reach the caller of the update";
  } catch (const std::runtime_error& e) {
    // The calibration handler throws in this update too, but a single error can be thrown and the
    // first one wins. The next update throws nothing, so the second error is not carried over.
    EXPECT_STREQ(e.what(), "button handler failed");
  }
  EXPECT_EQ(pointer.buttons, (std::vector<std::pair<int, int>>{{4, 2}, {4, 1}}));
  EXPECT_EQ(pointer.calibration, (std::vector<std::pair<int, float>>{{2, 0.0f}}));
  // The skeleton frame of the same update was still delivered.
  EXPECT_EQ(frames, 1);
  EXPECT_NO_THROW(Velkora::Update());
  EXPECT_EQ(pointer.calibration.size(), 2u);
  EXPECT_EQ(frames, 2);
}

TEST_F(ControllerTest, ScanningRunsACalibrationForTheHoldingHand) {
  Start("Simulator.Mode=stepped\nSimulator.Controller.Hand=left\n");
  Velkora::Run();
  Pointer pointer;
  PublicNativeImporter::velkora_OnControllerCalibration(
      [&pointer](int32_t hand, float progress) { pointer.OnCalibration(hand, progress); });
  PublicNativeImporter::velkora_doBLEScanning();
  // One step more than the eleven reports expected, so a report after the one at 100 would be
  // counted.
  Steps(12);
  ASSERT_EQ(pointer.calibration.size(), 11u);
  // Hand=left is reported as hand 1; the default setup in the test above reports 2.
  EXPECT_EQ(pointer.calibration.front(), (std::pair<int, float>{1, 0.0f}));
  EXPECT_EQ(pointer.calibration.back(), (std::pair<int, float>{1, 100.0f}));

  pointer.calibration.clear();
  Velkora::SetConfigValue("Simulator.Controller.Present", "0");
  PublicNativeImporter::velkora_doBLEScanning();
  Steps(1);
  // With no controller present the scan still answers, with a single report for hand -1.
  EXPECT_EQ(pointer.calibration, (std::vector<std::pair<int, float>>{{-1, 0.0f}}));
}

TEST_F(ControllerTest, StickAndRecenterPassValuesStraightThrough) {
  Start();
  Velkora::SetConfigValue("Simulator.Controller.Stick", "0.5,-0.25");
  float x = 0, y = 0;
  PublicNativeImporter::velkora_getStickPosition(x, y);
  EXPECT_EQ(x, 0.5f);
  EXPECT_EQ(y, -0.25f);
  PublicNativeImporter::velkora_Recenter(3, 0.25f, 3.5f);
  // The simulator keeps the arguments of the last call under this key. 0.25 and 3.5 are exact in a
  // float, so the text can be compared literally.
  EXPECT_EQ(Velkora::GetConfigValue("Simulator.Controller.LastRecenter"), "3,0.25,3.5");
}

TEST_F(ControllerTest, MarkerBlocksReachTheRegisteredCallable) {
  std::vector<float> got;
  // The handler copies the block, since the pointer belongs to whoever emits it.
  NativeImporterMarker::velkora_OnMarkerUpdate(
      [&](float* values, int32_t len) { got.assign(values, values + len); });
  // Resolved by name as an untyped pointer, so this cast has to match the simulator's signature
  // exactly.
  auto emit = reinterpret_cast<void (*)(const float*, int32_t)>(
      native::MiddlewareLibrary().Resolve("velkorasim_EmitMarker"));
  const float block[] = {1.5f, -2.0f, 3.0f};
  emit(block, 3);
  EXPECT_EQ(got, (std::vector<float>{1.5f, -2.0f, 3.0f}));
  NativeImporterMarker::velkora_OnMarkerUpdate(nullptr);
  emit(block, 3);
  EXPECT_EQ(got.size(), 3u);

  // Markers arrive outside any update: a handler's error stays on this side and is logged.
  cr::LogCapture log;
  NativeImporterMarker::velkora_OnMarkerUpdate(
      [](float*, int32_t) { throw std::runtime_error("marker handler failed"); });
  EXPECT_NO_THROW(emit(block, 3));
  EXPECT_TRUE(log.Contains("Marker callback failed: marker handler failed"));
  // TearDown does not clear the marker callback, so it is done here.
  NativeImporterMarker::velkora_OnMarkerUpdate(nullptr);
}

}  // namespace
}  // namespace velkora::simtest
