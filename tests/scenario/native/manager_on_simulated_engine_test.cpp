// The tracking manager in a headless scene against the real simulated engine library: a
// virtual person walks in and holds a T-pose for 600 frames; the manager's slots and events
// carry sane skeletons, hands, depth, colour and user frames, and when everything has ended
// the engine holds no data item.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/android/android.h"
#include "platform/engine/engine.h"
#include "services/current_user_tracker.h"
#include "services/velkora_loader.h"
#include "services/velkora_manager.h"
#include "tests/support/tracking_statics.h"
#include "tracking/native/binding.h"
#include "tracking/native/native_velkora.h"
#include "tracking/runtime/velkora.h"

namespace cr {
namespace {

constexpr double kFrame = 1.0 / 30.0;
constexpr int kFrames = 600;
// The person: 1800 mm tall, walks in for 2 s to 2400 mm in front of the sensor, then holds
// a T-pose for good. Every update of the stepped engine makes one new frame.
constexpr const char* kSimulation =
    "Simulator.Mode=stepped\n"
    "Simulator.People=0\n"
    "Simulator.Person.1.Height=1800\n"
    "Simulator.Person.1.Script=walkin 2 0 2400; tpose\n";

int64_t EngineCounter(const char* name) {
  auto fn = reinterpret_cast<int64_t (*)(const char*)>(
      velkora::native::EngineLibrary().Resolve("velkorasim_GetCounter"));
  return fn(name);
}

struct Seen {
  int skeletonFrames = 0, depthFrames = 0, colorFrames = 0, userFrames = 0, handFrames = 0;
  int framesWithSaneSkeleton = 0;
  int framesWithDepthAtTorso = 0;
};

// Checks every skeleton frame against the depth frame the manager holds for the same update.
class Checker : public Behaviour {
  CR_TYPE_NAME(Checker)

 public:
  Seen* seen = nullptr;

  void OnEnable() override {
    VelkoraManager::onSkeletonTrackerUpdate.Add<&Checker::OnSkeleton>(this);
    VelkoraManager::onDepthUpdate.Add<&Checker::OnDepth>(this);
    VelkoraManager::onColorUpdate.Add<&Checker::OnColor>(this);
    VelkoraManager::onUserTrackerUpdate.Add<&Checker::OnUser>(this);
    VelkoraManager::onHandsTrackerUpdate.Add<&Checker::OnHands>(this);
  }
  void OnDisable() override {
    VelkoraManager::onSkeletonTrackerUpdate.Remove<&Checker::OnSkeleton>(this);
    VelkoraManager::onDepthUpdate.Remove<&Checker::OnDepth>(this);
    VelkoraManager::onColorUpdate.Remove<&Checker::OnColor>(this);
    VelkoraManager::onUserTrackerUpdate.Remove<&Checker::OnUser>(this);
    VelkoraManager::onHandsTrackerUpdate.Remove<&Checker::OnHands>(this);
  }

  void Update() override {
    auto skeletons = VelkoraManager::SkeletonData();
    auto depth = VelkoraManager::DepthFrame();
    if (!skeletons || !depth || skeletons->NumUsers() != 1) return;
    const velkora::Skeleton& s = *skeletons->Skeletons()[0];
    bool sane = s.ID() == 1;
    for (int slot = 1; slot < velkora::kJointTypeCount; ++slot) {
      const velkora::Joint& j = s.Joints()[static_cast<size_t>(slot)];
      if (j.confidence <= 0.5f) continue;
      sane = sane && j.proj.x >= 0 && j.proj.x <= 1 && j.proj.y >= 0 && j.proj.y <= 1 &&
             j.real.z > 500;
    }
    if (sane) ++seen->framesWithSaneSkeleton;
    const velkora::Joint torso = s.GetJoint(velkora::JointType::Torso);
    if (torso.confidence > 0.5f) {
      const int col = static_cast<int>(torso.proj.x * static_cast<float>(depth->Cols()));
      const int row = static_cast<int>(torso.proj.y * static_cast<float>(depth->Rows()));
      const float z = depth->GetValue(row, col);
      if (std::abs(z - torso.real.z) <= 0.05f * torso.real.z) ++seen->framesWithDepthAtTorso;
    }
  }

 private:
  void OnSkeleton(const std::shared_ptr<velkora::SkeletonData>&) { ++seen->skeletonFrames; }
  void OnDepth(const std::shared_ptr<velkora::DepthFrame>&) { ++seen->depthFrames; }
  void OnColor(const std::shared_ptr<velkora::ColorFrame>&) { ++seen->colorFrames; }
  void OnUser(const std::shared_ptr<velkora::UserFrame>&) { ++seen->userFrames; }
  void OnHands(const std::shared_ptr<velkora::HandTrackerData>&) { ++seen->handFrames; }
};

class ManagerOnSimulatedEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("VELKORA_SIM_CONFIG_TEXT", kSimulation, 1);
    ResetStatics();
    velkora::InstallNativeBinding();
    android::SetSettings({android::InitAnswer::Auto, std::chrono::milliseconds(5)});
    engine = std::make_unique<Engine>();
    engine->scenes().Add("tracking", [this](Scene& scene) {
      scene.CreateNode("Tracking").AddComponent<VelkoraManager>();
      scene.CreateNode("Checker").AddComponent<Checker>().seen = &seen;
    });
    engine->scenes().Add("empty", [](Scene&) {});
  }
  void TearDown() override {
    engine.reset();
    testing::EndTrackingStartUp();
    velkora::ResetNativeFactory();
    ::unsetenv("VELKORA_SIM_CONFIG_TEXT");
  }
  static void ResetStatics() { testing::ResetTrackingStatics(); }

  Seen seen;
  std::unique_ptr<Engine> engine;
};

TEST_F(ManagerOnSimulatedEngine, AWalkInAndTPoseArriveFrameByFrame) {
  engine->LoadScene(0);
  ASSERT_EQ(VelkoraManager::InitState(), INIT_OK);
  for (int i = 0; i < kFrames; ++i) engine->RunFrame(kFrame);

  // The person is in view from the first frames of the walk on.
  EXPECT_GE(seen.skeletonFrames, kFrames - 60);
  EXPECT_EQ(seen.depthFrames, kFrames);
  EXPECT_EQ(seen.colorFrames, kFrames);
  EXPECT_EQ(seen.userFrames, kFrames);
  EXPECT_GE(seen.handFrames, kFrames - 60);
  EXPECT_GE(seen.framesWithSaneSkeleton, kFrames - 60);
  EXPECT_GE(seen.framesWithDepthAtTorso, kFrames - 60);

  auto skeletons = VelkoraManager::SkeletonData();
  ASSERT_TRUE(skeletons && skeletons->NumUsers() == 1);
  const velkora::Skeleton& s = *skeletons->Skeletons()[0];
  const auto& joints = s.Joints();
  auto at = [&](velkora::JointType t) { return joints[static_cast<size_t>(t)].real; };
  EXPECT_NEAR(at(velkora::JointType::Torso).z, 2400.0f, 150.0f);
  EXPECT_NEAR(at(velkora::JointType::LeftHand).y, at(velkora::JointType::LeftShoulder).y, 150.0f);
  EXPECT_NEAR(at(velkora::JointType::RightHand).y, at(velkora::JointType::RightShoulder).y, 150.0f);
  auto hands = VelkoraManager::HandTrackerData();
  ASSERT_TRUE(hands && hands->GetUserHandsByID(1));
  ASSERT_TRUE(hands->GetUserHandsByID(1)->RightHand().has_value());
  EXPECT_NEAR(hands->GetUserHandsByID(1)->RightHand()->yReal,
              at(velkora::JointType::RightShoulder).y, 150.0f);
  auto users = VelkoraManager::UserFrame();
  ASSERT_TRUE(users && users->NumUsers() == 1);
  EXPECT_NEAR(users->FloorNormal().y, 1.0f, 1e-3f);
  auto colour = VelkoraManager::ColorFrame();
  ASSERT_TRUE(colour);
  EXPECT_EQ(colour->Rows(), 480);
  EXPECT_EQ(colour->Cols(), 640);

  engine->LoadScene(1);
  velkora::Velkora::Release();
  EXPECT_EQ(EngineCounter("liveDataItems"), 0);
  EXPECT_EQ(EngineCounter("registeredCallbacks"), 0);
  EXPECT_EQ(EngineCounter("liveModules"), 0);
}

// On the real native modules: a listener that switches the depth module off inside
// onDepthUpdate leaves the listener after it the frame of that raise, pixels and all, and the
// frame goes back to the engine afterwards.
TEST_F(ManagerOnSimulatedEngine, ALaterListenerReadsTheFrameAnEarlierOneSwitchedOff) {
  engine->LoadScene(0);
  ASSERT_EQ(VelkoraManager::InitState(), INIT_OK);
  engine->RunFrame(kFrame);
  auto* manager = FindObjectOfType<VelkoraManager>();
  ASSERT_NE(manager, nullptr);

  int first = 0, second = 0;
  std::shared_ptr<velkora::DepthFrame> readerGot;
  bool pixelsRead = false;
  using Handler = decltype(VelkoraManager::onDepthUpdate)::Handler;
  VelkoraManager::onDepthUpdate +=
      Handler::FromCallable(&first, [&](const auto&) { manager->DepthModuleClose(); });
  VelkoraManager::onDepthUpdate +=
      Handler::FromCallable(&second, [&](const std::shared_ptr<velkora::DepthFrame>& f) {
        readerGot = f;
        pixelsRead = f && f->Data() != nullptr && f->GetValue(f->Rows() / 2, f->Cols() / 2) > 0;
      });
  engine->RunFrame(kFrame);
  VelkoraManager::onDepthUpdate.RemoveTarget(&first);
  VelkoraManager::onDepthUpdate.RemoveTarget(&second);

  ASSERT_TRUE(readerGot);
  EXPECT_TRUE(pixelsRead);
  EXPECT_FALSE(readerGot->HasHandle());
  EXPECT_EQ(VelkoraManager::DepthFrame(), nullptr);
  EXPECT_EQ(engine->errorCount(), 0);
  engine->LoadScene(1);
  velkora::Velkora::Release();
  EXPECT_EQ(EngineCounter("liveDataItems"), 0);
}

}  // namespace
}  // namespace cr
