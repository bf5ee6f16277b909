// The cost of one frame of tracking data through the runtime's modules and the tracking
// manager's slots and events, against copying the same skeleton data by value.
//
// Six users, all six modules on, two gestures a frame, one listener per manager event.
// ManagerFrame is a whole headless engine frame of the tracking chain: the manager pumping
// the scripted engine, the current user, the T-pose calibration, the calibration info and a
// stick-figure avatar following the current user; it fails when frames stop arriving or no
// user becomes current. EngineFrameOnly is the same frame without tracking; ScriptedUpdateOnly is
// the scripted engine delivering to the modules with no manager (lent payloads only). The manager's
// own share is ManagerFrame minus ScriptedUpdateOnly minus EngineFrameOnly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "avatars/skeleton_avatar.h"
#include "calibration/calibration_info.h"
#include "calibration/t_pose_calibration.h"
#include "platform/android/android.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "services/current_user_tracker.h"
#include "services/velkora_loader.h"
#include "services/velkora_manager.h"
#include "tracking/runtime/testing/scripted_engine.h"
#include "tracking/runtime/velkora.h"

namespace cr {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kUsers = 6;

void ConfigureScript(velkora::testing::Script& script) {
  script.users = kUsers;
  script.gestures = {{1, velkora::GestureType::GestureWaving},
                     {2, velkora::GestureType::GesturePush}};
}

void ResetStatics() {
  velkora::Velkora::Reset();
  VelkoraManager::ResetForTests();
  VelkoraLoader::ResetForTests();
  CurrentUserTracker::ResetForTests();
  TPoseCalibration::ResetForTests();
  CalibrationInfo::ResetForTests();
}

// Listeners that touch what they get, as the game's followers do.
struct Sink {
  int64_t users = 0;
  int64_t skeletonFrames = 0;
  void Skeleton(const std::shared_ptr<velkora::SkeletonData>& d) {
    users += d->NumUsers();
    ++skeletonFrames;
  }
  void Depth(const std::shared_ptr<velkora::DepthFrame>& f) { users += f->Rows(); }
  void Color(const std::shared_ptr<velkora::ColorFrame>& f) { users += f->Rows(); }
  void User(const std::shared_ptr<velkora::UserFrame>& f) { users += f->NumUsers(); }
  void Hands(const std::shared_ptr<velkora::HandTrackerData>& d) { users += d->NumUsers(); }
  void Gesture(velkora::Gesture g) { users += g.userID; }
};

void BM_ManagerFrame(benchmark::State& state) {
  ConfigureLog({LogLevel::Error});
  ResetStatics();
  android::SetSettings({android::InitAnswer::Ok, std::chrono::milliseconds(0)});
  {
    velkora::testing::ScriptedEngine scripted;
    ConfigureScript(scripted.script);
    auto engine = std::make_unique<Engine>();
    engine->CreateNode("Tracking").AddComponent<VelkoraManager>();
    CurrentUserTracker::Instance();
    engine->CreateNode("Calibration").AddComponent<TPoseCalibration>();
    engine->CreateNode("CalibrationInfo").AddComponent<CalibrationInfo>();
    auto& avatar = engine->CreateNode("Avatar").AddComponent<SkeletonAvatar>();
    avatar.jointTemplate = Template{"Joint", [](Node&) {}};
    avatar.connectionTemplate = Template{"Bone", [](Node&) {}};
    avatar.startPoint = Vec3(0, 1, 2.5f);
    Sink sink;
    VelkoraManager::onSkeletonTrackerUpdate.Add<&Sink::Skeleton>(&sink);
    VelkoraManager::onDepthUpdate.Add<&Sink::Depth>(&sink);
    VelkoraManager::onColorUpdate.Add<&Sink::Color>(&sink);
    VelkoraManager::onUserTrackerUpdate.Add<&Sink::User>(&sink);
    VelkoraManager::onHandsTrackerUpdate.Add<&Sink::Hands>(&sink);
    VelkoraManager::onNewGesture.Add<&Sink::Gesture>(&sink);
    engine->RunFrame(kFrame);  // the modules start and the first frame is made
    const int64_t before = sink.skeletonFrames;
    for (auto _ : state) {
      engine->RunFrame(kFrame);
    }
    benchmark::DoNotOptimize(sink.users);
    // The scripted engine makes a frame per update: every measured frame must have brought
    // one, and the chain must have picked a user to follow.
    const int64_t arrived = sink.skeletonFrames - before;
    if (arrived < static_cast<int64_t>(state.iterations())) {
      state.SkipWithError("skeleton frames stopped arriving");
    } else if (CurrentUserTracker::CurrentUser() == 0) {
      state.SkipWithError("no user became current");
    }
    state.counters["skeletonFrames"] = static_cast<double>(arrived);
    state.counters["liveRefs"] = static_cast<double>(scripted.LiveReferences());
    engine.reset();
  }
  ResetStatics();
  android::ResetSettings();
}
BENCHMARK(BM_ManagerFrame);

void BM_EngineFrameOnly(benchmark::State& state) {
  auto engine = std::make_unique<Engine>();
  engine->CreateNode("Empty");
  for (auto _ : state) {
    engine->RunFrame(kFrame);
  }
}
BENCHMARK(BM_EngineFrameOnly);

// The scripted engine delivering the same data to the six modules, each with one handler
// that only looks at the lent payload (no clone, no store, no re-raise).
void BM_ScriptedUpdateOnly(benchmark::State& state) {
  ResetStatics();
  {
    velkora::testing::ScriptedEngine scripted;
    ConfigureScript(scripted.script);
    velkora::Velkora::Init("", velkora::Velkora::RELEASE);
    auto depth = velkora::DepthSensor::Create();
    auto color = velkora::ColorSensor::Create();
    auto user = velkora::UserTracker::Create();
    auto skeleton = velkora::SkeletonTracker::Create();
    auto gesture = velkora::GestureRecognizer::Create();
    auto hands = velkora::HandTracker::Create();
    velkora::Velkora::Run();
    Sink sink;
    skeleton->OnSkeletonUpdateEvent.Add<&Sink::Skeleton>(&sink);
    depth->OnUpdateEvent.Add<&Sink::Depth>(&sink);
    color->OnUpdateEvent.Add<&Sink::Color>(&sink);
    user->OnUpdateEvent.Add<&Sink::User>(&sink);
    hands->OnUpdateEvent.Add<&Sink::Hands>(&sink);
    gesture->OnNewGesturesEvent.Add(velkora::GestureRecognizer::OnNewGestures::FromCallable(
        &sink, [&sink](const std::shared_ptr<velkora::GestureData>& d) {
          sink.users += d->NumGestures();
        }));
    for (auto _ : state) {
      velkora::Velkora::Update();
    }
    benchmark::DoNotOptimize(sink.users);
    skeleton.reset();
    depth.reset();
    color.reset();
    user.reset();
    gesture.reset();
    hands.reset();
    velkora::Velkora::Release();
  }
  ResetStatics();
}
BENCHMARK(BM_ScriptedUpdateOnly);

// The manager's way of keeping a skeleton frame: release the old copy, clone the lent one
// (one more engine reference), raise it.
void BM_SkeletonCloneStoreRelease(benchmark::State& state) {
  ResetStatics();
  {
    velkora::testing::ScriptedEngine scripted;
    ConfigureScript(scripted.script);
    velkora::Velkora::Init("", velkora::Velkora::RELEASE);
    auto skeleton = velkora::SkeletonTracker::Create();
    velkora::Velkora::Run();
    // An engine-backed frame that stays valid: a clone of one delivered frame.
    std::shared_ptr<velkora::SkeletonData> lent;
    const auto keep = velkora::SkeletonTracker::OnSkeletonUpdate::FromCallable(
        &lent, [&lent](const std::shared_ptr<velkora::SkeletonData>& d) { lent = d->Clone(); });
    skeleton->OnSkeletonUpdateEvent.Add(keep);
    velkora::Velkora::Update();
    skeleton->OnSkeletonUpdateEvent.Remove(keep);
    if (!lent) {
      state.SkipWithError("no skeleton data");
      return;
    }
    Event<const std::shared_ptr<velkora::SkeletonData>&> event;
    Sink sink;
    event.Add<&Sink::Skeleton>(&sink);
    std::shared_ptr<velkora::SkeletonData> stored;
    for (auto _ : state) {
      if (stored) stored->Dispose();
      stored = lent->Clone();
      event.Invoke(stored);
    }
    benchmark::DoNotOptimize(sink.users);
    if (stored) stored->Dispose();
    stored.reset();
    lent->Dispose();
    lent.reset();
    skeleton.reset();
    velkora::Velkora::Release();
  }
  ResetStatics();
}
BENCHMARK(BM_SkeletonCloneStoreRelease);

// The alternative: copying the six skeletons (25 joints each) by value every frame.
void BM_SkeletonCopyByValue(benchmark::State& state) {
  std::vector<velkora::Skeleton> source;
  for (int id = 1; id <= kUsers; ++id) source.emplace_back(id, velkora::Skeleton::JointArray{});
  std::vector<velkora::Skeleton> stored;
  for (auto _ : state) {
    stored = source;
    benchmark::DoNotOptimize(stored.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SkeletonCopyByValue);

}  // namespace
}  // namespace cr
