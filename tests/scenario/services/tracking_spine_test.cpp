// The tracking manager in a loaded scene, run headless frame by frame against the scripted
// engine: every kind of data reaches the scene's subscribers once per frame, and when the
// scene ends no engine reference is left.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/android/android.h"
#include "platform/engine/engine.h"
#include "services/current_user_tracker.h"
#include "services/velkora_loader.h"
#include "services/velkora_manager.h"
#include "tests/support/tracking_statics.h"
#include "tracking/runtime/testing/scripted_engine.h"
#include "tracking/runtime/velkora.h"

namespace cr {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kFrames = 300;
constexpr int kUsers = 6;

// What a scene subscriber saw, kept outside the scene so it can be read after the scene ended.
struct Seen {
  int skeletonFrames = 0, depthFrames = 0, colorFrames = 0, userFrames = 0, handFrames = 0;
  int gestures = 0;
  int framesWithOneSkeleton = 0;  // engine frames in which exactly one skeleton frame arrived
  int usersSeen = 0;
  bool timestampsRise = true;
  bool slotMatchesEvent = true;
  uint64_t lastTimestamp = 0;
};

// A scene behaviour that follows the player through the manager's events, as the avatar
// and calibration do.
class SkeletonFollower : public Behaviour {
  CR_TYPE_NAME(SkeletonFollower)

 public:
  Seen* seen = nullptr;

  void OnEnable() override {
    VelkoraManager::onSkeletonTrackerUpdate.Add<&SkeletonFollower::OnSkeleton>(this);
    VelkoraManager::onDepthUpdate.Add<&SkeletonFollower::OnDepth>(this);
    VelkoraManager::onColorUpdate.Add<&SkeletonFollower::OnColor>(this);
    VelkoraManager::onUserTrackerUpdate.Add<&SkeletonFollower::OnUser>(this);
    VelkoraManager::onHandsTrackerUpdate.Add<&SkeletonFollower::OnHands>(this);
    VelkoraManager::onNewGesture.Add<&SkeletonFollower::OnGesture>(this);
  }
  void OnDisable() override {
    VelkoraManager::onSkeletonTrackerUpdate.Remove<&SkeletonFollower::OnSkeleton>(this);
    VelkoraManager::onDepthUpdate.Remove<&SkeletonFollower::OnDepth>(this);
    VelkoraManager::onColorUpdate.Remove<&SkeletonFollower::OnColor>(this);
    VelkoraManager::onUserTrackerUpdate.Remove<&SkeletonFollower::OnUser>(this);
    VelkoraManager::onHandsTrackerUpdate.Remove<&SkeletonFollower::OnHands>(this);
    VelkoraManager::onNewGesture.Remove<&SkeletonFollower::OnGesture>(this);
  }

  // The manager updates first (created first), so this frame's data is already here.
  void Update() override {
    if (framesThisUpdate_ == 1) ++seen->framesWithOneSkeleton;
    framesThisUpdate_ = 0;
  }

 private:
  void OnSkeleton(const std::shared_ptr<velkora::SkeletonData>& data) {
    ++seen->skeletonFrames;
    ++framesThisUpdate_;
    seen->usersSeen = data->NumUsers();
    if (data->Timestamp() <= seen->lastTimestamp && seen->skeletonFrames > 1)
      seen->timestampsRise = false;
    seen->lastTimestamp = data->Timestamp();
    if (data != VelkoraManager::SkeletonData()) seen->slotMatchesEvent = false;
    CurrentUserTracker::OnSkeletonFrame(data.get());
  }
  void OnDepth(const std::shared_ptr<velkora::DepthFrame>&) { ++seen->depthFrames; }
  void OnColor(const std::shared_ptr<velkora::ColorFrame>&) { ++seen->colorFrames; }
  void OnUser(const std::shared_ptr<velkora::UserFrame>&) { ++seen->userFrames; }
  void OnHands(const std::shared_ptr<velkora::HandTrackerData>&) { ++seen->handFrames; }
  void OnGesture(velkora::Gesture) { ++seen->gestures; }

  int framesThisUpdate_ = 0;
};

class TrackingSpine : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStatics();
    // The Java side answers a little later on its own thread, as on a phone.
    android::SetSettings({android::InitAnswer::Ok, std::chrono::milliseconds(5)});
    scripted.script.users = kUsers;
    scripted.script.gestures = {{1, velkora::GestureType::GestureWaving},
                                {2, velkora::GestureType::GesturePush}};
    engine = std::make_unique<Engine>();
    engine->scenes().Add("tracking", [this](Scene& scene) {
      scene.CreateNode("Tracking").AddComponent<VelkoraManager>();
      scene.CreateNode("Player").AddComponent<SkeletonFollower>().seen = &seen;
    });
    engine->scenes().Add("empty", [](Scene&) {});
  }
  void TearDown() override {
    engine.reset();
    testing::EndTrackingStartUp();
  }
  static void ResetStatics() { testing::ResetTrackingStatics(); }
  void RunFrames(int count) {
    for (int i = 0; i < count; ++i) engine->RunFrame(kFrame);
  }
  int64_t LiveModules() const {
    int64_t n = 0;
    for (const char* m : {"DepthSensor", "ColorSensor", "UserTracker", "SkeletonTracker",
                          "HandTracker", "GestureRecognizer"}) {
      n += scripted.LiveModules(m);
    }
    return n;
  }

  Seen seen;
  velkora::testing::ScriptedEngine scripted;  // outlives the engine
  std::unique_ptr<Engine> engine;
};

TEST_F(TrackingSpine, EveryFrameReachesTheSceneAndNothingIsLeftWhenTheSceneEnds) {
  engine->LoadScene(0);
  RunFrames(kFrames);

  EXPECT_EQ(scripted.updateCalls(), kFrames);
  EXPECT_EQ(seen.skeletonFrames, kFrames);
  EXPECT_EQ(seen.framesWithOneSkeleton, kFrames);
  EXPECT_EQ(seen.depthFrames, kFrames);
  EXPECT_EQ(seen.colorFrames, kFrames);
  EXPECT_EQ(seen.userFrames, kFrames);
  EXPECT_EQ(seen.handFrames, kFrames);
  EXPECT_EQ(seen.gestures, 2 * kFrames);
  EXPECT_EQ(seen.usersSeen, kUsers);
  EXPECT_TRUE(seen.timestampsRise);
  EXPECT_TRUE(seen.slotMatchesEvent);
  EXPECT_EQ(CurrentUserTracker::CurrentUser(), 1);
  ASSERT_TRUE(VelkoraManager::СurrentHands());
  EXPECT_EQ(VelkoraManager::СurrentHands()->UserId(), 1);
  // One stored copy of each kept kind; every lent payload went back to the engine.
  EXPECT_EQ(scripted.LiveReferences(), 5);

  engine->LoadScene(1);  // the manager was never asked for through Instance: it ends here
  EXPECT_EQ(scripted.LiveReferences(), 0);
  EXPECT_EQ(scripted.AddRefCalls(), scripted.ReleaseRefCalls());
  EXPECT_EQ(LiveModules(), 0);
  EXPECT_EQ(VelkoraManager::SkeletonData(), nullptr);
  RunFrames(10);
  EXPECT_EQ(scripted.updateCalls(), kFrames);
  EXPECT_EQ(seen.skeletonFrames, kFrames);
}

TEST_F(TrackingSpine, TheManagerAskedForByInstanceKeepsTrackingAcrossScenes) {
  engine->LoadScene(0);
  VelkoraManager& manager = VelkoraManager::Instance();
  RunFrames(kFrames / 2);
  engine->LoadScene(1);  // the follower ends with its scene; the manager goes on
  RunFrames(kFrames / 2);
  EXPECT_EQ(&VelkoraManager::Instance(), &manager);
  EXPECT_EQ(scripted.updateCalls(), kFrames);
  EXPECT_EQ(seen.skeletonFrames, kFrames / 2);
  EXPECT_EQ(scripted.LiveReferences(), 5);

  // Pausing in the background and coming back, then the program's end.
  engine->SetApplicationPaused(true);
  EXPECT_EQ(scripted.LiveReferences(), 0);
  RunFrames(5);
  engine->SetApplicationPaused(false);
  RunFrames(5);
  EXPECT_EQ(scripted.updateCalls(), kFrames + 5);
  engine.reset();
  EXPECT_EQ(scripted.LiveReferences(), 0);
  EXPECT_EQ(LiveModules(), 0);
}

}  // namespace
}  // namespace cr
