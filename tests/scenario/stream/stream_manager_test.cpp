// The tracking manager of a headless scene in network mode against the sensorbox program
// on loopback: skeletons reach the scene, flow again after the sensor box is killed and
// restarted, and ending the scene shuts the stream client down at once even while its
// worker waits in the pause between connection attempts.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/android/android.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "services/current_user_tracker.h"
#include "services/velkora_loader.h"
#include "services/velkora_manager.h"
#include "tests/sim/sensorbox/sensorbox_process.h"
#include "tests/support/tracking_statics.h"
#include "tracking/runtime/velkora.h"
#include "tracking/stream/client/stream_skeleton_tracker.h"
#include "tracking/stream/stream_settings.h"

namespace cr {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using velkora::test::SensorBoxProcess;

constexpr double kFrame = 1.0 / 60.0;

struct Seen {
  int skeletonFrames = 0;
  int usersSeen = 0;
};

class SkeletonCounter : public Behaviour {
  CR_TYPE_NAME(SkeletonCounter)

 public:
  Seen* seen = nullptr;

  void OnEnable() override {
    VelkoraManager::onSkeletonTrackerUpdate.Add<&SkeletonCounter::OnSkeleton>(this);
  }
  void OnDisable() override {
    VelkoraManager::onSkeletonTrackerUpdate.Remove<&SkeletonCounter::OnSkeleton>(this);
  }

 private:
  void OnSkeleton(const std::shared_ptr<velkora::SkeletonData>& data) {
    ++seen->skeletonFrames;
    seen->usersSeen = data->NumUsers();
  }
};

class StreamManager : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStatics();
    android::SetSettings({android::InitAnswer::Ok, std::chrono::milliseconds(5)});
    velkora::InstallStreamClient();
    engine = std::make_unique<Engine>();
    engine->scenes().Add("tracking", [this](Scene& scene) {
      scene.CreateNode("Tracking").AddComponent<VelkoraManager>().wifiConnect =
          WifiConnect::Sensaro;
      scene.CreateNode("Player").AddComponent<SkeletonCounter>().seen = &seen;
    });
    engine->scenes().Add("empty", [](Scene&) {});
  }
  void TearDown() override {
    engine.reset();
    android::Java::StopAnswerThreads();
    android::ResetSettings();
    velkora::UninstallStreamClient();
    velkora::ResetSensorBoxSettings();
    ResetStatics();
  }
  static void ResetStatics() { testing::ResetTrackingStatics(); }
  // Runs frames in real time (the network does not wait for a headless clock) until done()
  // holds or the time runs out.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() > end) return false;
      engine->RunFrame(kFrame);
      std::this_thread::sleep_for(16ms);
    }
    return true;
  }

  Seen seen;
  std::unique_ptr<Engine> engine;
};

TEST_F(StreamManager, SkeletonsReachTheSceneSurviveARestartAndTheSceneEndsAtOnce) {
  auto box = std::make_unique<SensorBoxProcess>(0, 0, 2);
  ASSERT_TRUE(box->Started());
  ASSERT_TRUE(box->WaitReady());
  const uint16_t updaterPort = box->UpdaterPort(), dataPort = box->DataPort();
  // The manager names the sensor's fixed address; the setting points it at loopback.
  velkora::SetSensorBoxAddress("127.0.0.1");
  velkora::SetSensorBoxPorts(updaterPort, dataPort);

  LogCapture log;
  engine->LoadScene(0);
  ASSERT_TRUE(RunUntil([&] { return seen.skeletonFrames >= 10; }, 10s));
  EXPECT_EQ(seen.usersSeen, 2);
  auto tracker =
      std::dynamic_pointer_cast<velkora::StreamSkeletonTracker>(VelkoraManager::SkeletonTracker());
  ASSERT_TRUE(tracker);
  EXPECT_EQ(tracker->ServerIPAddress(), "127.0.0.1");
  ASSERT_TRUE(VelkoraManager::SkeletonData());
  EXPECT_EQ(VelkoraManager::SkeletonData()->NumUsers(), 2);
  tracker.reset();

  box->Kill();
  ASSERT_TRUE(RunUntil([&] { return log.Count("Connection refused") >= 1; }, 10s));
  const int before = seen.skeletonFrames;
  box = std::make_unique<SensorBoxProcess>(updaterPort, dataPort, 2);
  ASSERT_TRUE(box->WaitReady());
  EXPECT_TRUE(RunUntil([&] { return seen.skeletonFrames >= before + 3; }, 3s));

  // With the box gone again and the worker in its pause, ending the scene (which releases
  // the manager's modules) does not wait the pause out.
  box->Kill();
  log.Clear();
  ASSERT_TRUE(RunUntil([&] { return log.Count("Connection refused") >= 1; }, 10s));
  const auto start = Clock::now();
  engine->LoadScene(1);
  engine->RunFrame(kFrame);
  EXPECT_LT(Clock::now() - start, 500ms);
  EXPECT_EQ(VelkoraManager::SkeletonTracker(), nullptr);
}

}  // namespace
}  // namespace cr
