// When the simulated engine makes its frames: on the game's clock in stepped mode, on the
// wall clock in real-time mode.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "sim_fixture.h"
#include "tracking/runtime/modules.h"

namespace velkora::simtest {
namespace {

TEST_F(SimEngineTest, SteppedModeFollowsTheGameClockAtAnyFrameTime) {
  // Two seconds of game time in updates of the game's frame time: 60 sensor frames, each
  // stamped with its own time, and the simulated person two seconds further.
  for (const double frameTime : {1.0 / 200, 1.0 / 144, 1.0 / 60, 1.0 / 30, 1.0 / 7, 1.0 / 3}) {
    Start(fmt::format("Simulator.Mode=stepped\nSimulator.StepTime={}\n", frameTime));
    auto skeletons = SkeletonTracker::Create();
    std::vector<uint64_t> timestamps;
    skeletons->OnSkeletonUpdateEvent += Handler<SkeletonTracker::OnSkeletonUpdate>(
        this, [&](const std::shared_ptr<SkeletonData>& data) {
          timestamps.push_back(data->Timestamp());
        });
    Velkora::Run();
    const int updates = static_cast<int>(std::lround(2.0 / frameTime));
    Steps(updates);
    std::vector<uint64_t> expected;
    for (uint64_t n = 1; n <= 60; ++n) expected.push_back(n * 1000000 / 30);
    EXPECT_EQ(timestamps, expected) << "frame time " << frameTime;
    EXPECT_NEAR(std::stod(Velkora::GetConfigValue("Simulator.Time")), 2.0, 1e-3);
    skeletons.reset();
    Velkora::Release();
  }
}

TEST_F(SimEngineTest, RealTimeModeMakesAtMostOneFramePerUpdate) {
  Start("Simulator.People=1\n");  // real-time is the default
  auto skeletons = SkeletonTracker::Create();
  int frames = 0;
  skeletons->OnSkeletonUpdateEvent += Handler<SkeletonTracker::OnSkeletonUpdate>(
      this, [&](const std::shared_ptr<SkeletonData>&) { ++frames; });
  Velkora::Run();
  for (int i = 0; i < 5; ++i) {
    const int before = frames;
    Velkora::Update();  // a frame only when one is due
    EXPECT_LE(frames - before, 1);
  }
  for (int i = 0; i < 3; ++i) {
    const int before = frames;
    Velkora::WaitUpdate(*skeletons);  // waits until the next frame is due
    EXPECT_EQ(frames - before, 1);
  }
}

// velkora_Run's result codes become the runtime's error classes.
}  // namespace
}  // namespace velkora::simtest
