// The stream client against the sensorbox program over loopback: skeletons flow into the
// runtime's DEBUG mode, survive the sensor box being killed and restarted, and the
// tracker's shutdown does not wait out the worker's pause.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "tracking/runtime/velkora.h"
#include "tracking/stream/client/stream_skeleton_tracker.h"
#include "tracking/stream/stream_settings.h"

extern char** environ;

namespace velkora {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One running sensorbox program; killed (SIGKILL) and reaped when the object goes.
class SensorBoxProcess {
 public:
  SensorBoxProcess(uint16_t updaterPort, uint16_t dataPort, int people) {
    portFile_ = std::filesystem::temp_directory_path() /
                ("sensorbox_e2e_" + std::to_string(::getpid()) + "_" + std::to_string(++counter_) + ".ports");
    std::filesystem::remove(portFile_);
    std::vector<std::string> args = {SENSORBOX_PROGRAM,  "--updater-port",      std::to_string(updaterPort),
                                     "--data-port",      std::to_string(dataPort), "--people",
                                     std::to_string(people), "--fps",           "60",
                                     "--port-file",      portFile_.string(),  "--log-level", "warning"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~SensorBoxProcess() { Kill(); }
  SensorBoxProcess(const SensorBoxProcess&) = delete;
  SensorBoxProcess& operator=(const SensorBoxProcess&) = delete;

  bool Started() const { return pid_ > 0; }

  // Waits for the program to have bound its ports; false when it did not in time.
  bool WaitReady(std::chrono::milliseconds limit = 10s) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      std::ifstream in(portFile_);
      if (in >> updaterPort_ >> dataPort_) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  uint16_t UpdaterPort() const { return updaterPort_; }
  uint16_t DataPort() const { return dataPort_; }

  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    std::filesystem::remove(portFile_);
  }

 private:
  static inline int counter_ = 0;
  pid_t pid_ = -1;
  std::filesystem::path portFile_;
  uint16_t updaterPort_ = 0;
  uint16_t dataPort_ = 0;
};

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
  // skeletons flow again within 3 s.
  box->Kill();
  ASSERT_TRUE(PumpUntil([&] { return log.Count("Connection refused") >= 1; }, 10s));
  const size_t before = events.sets.size();
  box = std::make_unique<SensorBoxProcess>(updaterPort, dataPort, 2);
  ASSERT_TRUE(box->WaitReady());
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
