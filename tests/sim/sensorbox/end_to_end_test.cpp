// The stream client against the sensorbox program over loopback: skeletons flow into the
// runtime's DEBUG mode, survive the sensor box being killed and restarted, and the
// tracker's shutdown does not wait out the worker's pause.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/core/log.h"
#include "tests/sim/sensorbox/sensorbox_process.h"
#include "tracking/runtime/velkora.h"
#include "tracking/stream/client/stream_skeleton_tracker.h"
#include "tracking/stream/stream_settings.h"

namespace velkora {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::SensorBoxProcess;

struct Events {
  std::vector<std::shared_ptr<SkeletonData>> sets;
  void OnSkeleton(const std::shared_ptr<SkeletonData>& data) { sets.push_back(data); }
};

// Pumps the runtime like a 60 Hz frame loop until done() holds or the time runs out.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    Velkora::Update();
    std::this_thread::sleep_for(16ms);
  }
  return true;
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    Velkora::Reset();
    ResetSensorBoxSettings();
    InstallStreamClient();
  }
  void TearDown() override {
    UninstallStreamClient();
    ResetSensorBoxSettings();
    Velkora::Reset();
  }
};

TEST_F(EndToEnd, SkeletonsFlowSurviveARestartOfTheSensorBoxAndShutdownIsImmediate) {
  auto box = std::make_unique<SensorBoxProcess>(0, 0, 2);
  ASSERT_TRUE(box->Started());
  ASSERT_TRUE(box->WaitReady());
  const uint16_t updaterPort = box->UpdaterPort();
  const uint16_t dataPort = box->DataPort();

  cr::LogCapture log;
  Velkora::Init("", Velkora::DEBUG);
  Velkora::SetConfigValue("Settings.IPAddress", "127.0.0.1");
  SetSensorBoxPorts(updaterPort, dataPort);
  std::shared_ptr<SkeletonTracker> tracker = SkeletonTracker::Create();
  ASSERT_TRUE(std::dynamic_pointer_cast<StreamSkeletonTracker>(tracker));
  Events events;
  tracker->OnSkeletonUpdateEvent.Add<&Events::OnSkeleton>(&events);

  // Skeletons of both virtual people flow.
  ASSERT_TRUE(PumpUntil([&] { return events.sets.size() >= 10; }, 10s));
  const auto& first = events.sets.back();
  ASSERT_EQ(first->NumUsers(), 2);
  EXPECT_GT(first->Skeletons()[0]->GetJoint(JointType::Torso).confidence, 0.5f);
  EXPECT_EQ(log.Count("No updater connect"), 0u);

  // Killed: the client notices and keeps retrying; restarted on the same ports, the
  // skeletons flow again within 2 s.
  box->Kill();
  ASSERT_TRUE(PumpUntil([&] { return log.Count("Connection refused") >= 1; }, 10s));
  const size_t before = events.sets.size();
  box = std::make_unique<SensorBoxProcess>(updaterPort, dataPort, 2);
  ASSERT_TRUE(box->WaitReady());
  EXPECT_TRUE(PumpUntil([&] { return events.sets.size() > before; }, 2s));
  EXPECT_TRUE(PumpUntil([&] { return events.sets.size() >= before + 3; }, 3s));

  // Killed again: once the worker sits in its 1000 ms pause, releasing the tracker returns
  // at once instead of waiting the pause out.
  box->Kill();
  log.Clear();
  ASSERT_TRUE(PumpUntil([&] { return log.Count("Connection refused") >= 1; }, 10s));
  tracker->OnSkeletonUpdateEvent.Remove<&Events::OnSkeleton>(&events);
  const auto start = Clock::now();
  tracker->Release();
  EXPECT_LT(Clock::now() - start, 500ms);
}

}  // namespace
}  // namespace velkora
