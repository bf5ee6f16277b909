/*
 * Checks how sensor modules connect to a scripted engine and disconnect again as handlers and
 * polls come and go. Tests create a module, attach a handler or poll it for a frame, call
 * Velkora::Update to drive delivery, then compare the module's state with the engine's own counts
 * of connections, modules and references. The fixture's clock is moved by hand, so polling expiry
 * needs no waiting. Further tests cover pixel to real-world conversion and the sliding window of
 * the frame timer, which needs no engine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "runtime_fixture.h"
#include "tracking/model/exceptions.h"
#include "tracking/runtime/modules.h"
#include "tracking/runtime/testing/scripted_engine.h"

namespace velkora {
namespace {

using testing::ScriptedEngine;

// Counts calls and ignores the payloads. Handlers are bound as a method plus this object's
// address, so a later Remove with the same pair finds what Add registered.
struct Counter {
  int depthFrames = 0;
  int skeletons = 0;
  int newUsers = 0;
  void OnDepth(const std::shared_ptr<DepthFrame>&) { ++depthFrames; }
  void OnSkeleton(const std::shared_ptr<SkeletonData>&) { ++skeletons; }
  void OnNewUser(SkeletonTracker&, int) { ++newUsers; }
};

// Order matters here: the scripted engine exists before Init runs, and is dropped before the base
// fixture tears down. Modules are locals of each test body, so they go out of scope while the
// engine is still alive. GoogleTest builds a new fixture per test, so the counts start at zero.
class Subscription : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    engine = std::make_unique<ScriptedEngine>();
    Velkora::Init("", Velkora::RELEASE);
  }
  void TearDown() override {
    engine.reset();
    RuntimeTest::TearDown();
  }
  std::unique_ptr<ScriptedEngine> engine;
  Counter counter;
};

// The usage count follows registrations, 0 to 2 and back, while the engine sees a single subscribe
// call. Only the removal that brings the count to 0 disconnects, and an extra one must not push it
// below 0.
TEST_F(Subscription, SameHandlerTwiceConnectsOnceAndDisconnectsOnce) {
  auto depth = DepthSensor::Create();
  for (int i = 0; i < 2; ++i) depth->OnUpdateEvent.Add<&Counter::OnDepth>(&counter);
  EXPECT_EQ(depth->UsageCount(), 2);
  EXPECT_TRUE(depth->IsSubscribed());
  EXPECT_EQ(engine->SubscribeCalls("DepthSensor"), 1);

  Velkora::Update();
  EXPECT_EQ(counter.depthFrames, 2);  // a multicast list calls a twice-added handler twice

  depth->OnUpdateEvent.Remove<&Counter::OnDepth>(&counter);
  EXPECT_TRUE(depth->IsSubscribed());
  depth->OnUpdateEvent.Remove<&Counter::OnDepth>(&counter);
  EXPECT_FALSE(depth->IsSubscribed());
  EXPECT_EQ(depth->UsageCount(), 0);
  depth->OnUpdateEvent.Remove<&Counter::OnDepth>(&counter);  // nothing left: no change
  EXPECT_EQ(depth->UsageCount(), 0);
  EXPECT_EQ(engine->ConnectedModules("DepthSensor"), 0);
}

TEST_F(Subscription, EventsOfOneModuleCountTogether) {
  auto skeleton = SkeletonTracker::Create();
  skeleton->OnNewUserEvent.Add<&Counter::OnNewUser>(&counter);
  skeleton->OnSkeletonUpdateEvent.Add<&Counter::OnSkeleton>(&counter);
  EXPECT_EQ(skeleton->UsageCount(), 2);
  skeleton->OnNewUserEvent.Remove<&Counter::OnNewUser>(&counter);
  EXPECT_TRUE(skeleton->IsSubscribed());
  // A user event is queued although its handler is gone: the module is still connected through the
  // skeleton handler, yet newUsers must stay 0.
  engine->QueueNewUser(4);
  Velkora::Update();
  EXPECT_EQ(counter.skeletons, 1);
  EXPECT_EQ(counter.newUsers, 0);
}

// The count is shared by all events of the module, so a Remove that finds nothing on one event
// must not use up the registration held by another.
TEST_F(Subscription, RemovingAHandlerThatWasNeverAddedChangesNothing) {
  auto skeleton = SkeletonTracker::Create();
  skeleton->OnSkeletonUpdateEvent.Add<&Counter::OnSkeleton>(&counter);
  skeleton->OnNewUserEvent.Remove<&Counter::OnNewUser>(&counter);
  EXPECT_EQ(skeleton->UsageCount(), 1);
  EXPECT_TRUE(skeleton->IsSubscribed());
}

TEST_F(Subscription, PollingKeepsAModuleConnectedUntilItRunsOut) {
  struct Case {
    int64_t sinceLastPoll;
    bool connectedAfterUpdate;
  };
  // The limit is inclusive: 5000 after the last poll still counts as in use, 5001 does not. Expiry
  // also sets the last call back to 0.
  for (const Case& c : {Case{4999, true}, Case{5000, true}, Case{5001, false}, Case{9000, false}}) {
    SCOPED_TRACE(c.sinceLastPoll);
    auto depth = DepthSensor::Create();
    (void)depth->GetDepthFrame();
    EXPECT_TRUE(depth->IsSubscribed());
    EXPECT_EQ(depth->LastCall(), now);
    now += c.sinceLastPoll;
    Velkora::Update();
    EXPECT_EQ(depth->IsSubscribed(), c.connectedAfterUpdate);
    if (!c.connectedAfterUpdate) {
      EXPECT_EQ(depth->LastCall(), 0);
    }
  }
}

TEST_F(Subscription, ARegisteredHandlerStopsThePollingExpiry) {
  auto depth = DepthSensor::Create();
  (void)depth->GetDepthFrame();
  depth->OnUpdateEvent.Add<&Counter::OnDepth>(&counter);
  // Far beyond the 5000 polling limit, so only the handler can be keeping the module connected.
  now += 60'000;
  Velkora::Update();
  EXPECT_TRUE(depth->IsSubscribed());
  EXPECT_EQ(counter.depthFrames, 1);
}

TEST_F(Subscription, PolledFramesAreTheLatestAndStayReadable) {
  auto depth = DepthSensor::Create();
  // Returns null but still counts as a poll, which connects the module so that the two updates
  // below produce frames 1 and 2.
  EXPECT_EQ(depth->GetDepthFrame(), nullptr);  // nothing produced yet
  Velkora::Update();
  Velkora::Update();
  auto frame = depth->GetDepthFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->ID(), 2u);
  EXPECT_EQ(frame->GetValue(0), 2);
  Velkora::Update();
  EXPECT_EQ(frame->GetValue(0), 2);  // own reference: still readable after the next update
}

TEST_F(Subscription, EveryDeliveryTakesAndReleasesOneReferencePerReceiver) {
  auto first = DepthSensor::Create();
  auto second = DepthSensor::Create();
  first->OnUpdateEvent.Add<&Counter::OnDepth>(&counter);
  second->OnUpdateEvent.Add<&Counter::OnDepth>(&counter);
  Velkora::Update();
  EXPECT_EQ(counter.depthFrames, 2);
  // One delivery to two receivers gives two add-refs and two releases, so none is left over.
  EXPECT_EQ(engine->AddRefCalls(), 2);
  EXPECT_EQ(engine->ReleaseRefCalls(), 2);
  EXPECT_EQ(engine->LiveReferences(), 0);
}

TEST_F(Subscription, AThrowingHandlerDoesNotKeepTheLentPayload) {
  auto skeleton = SkeletonTracker::Create();
  auto handler = SkeletonTracker::OnSkeletonUpdate::FromCallable(
      this,
      [](const std::shared_ptr<SkeletonData>&) { throw std::runtime_error("handler failed"); });
  skeleton->OnSkeletonUpdateEvent.Add(handler);
  // The exception passes out of Update to the caller, so the lent reference has to be given back
  // while the stack unwinds.
  EXPECT_THROW(Velkora::Update(), std::runtime_error);
  EXPECT_EQ(engine->LiveReferences(), 0);
  skeleton->OnSkeletonUpdateEvent.Remove(handler);
  EXPECT_NO_THROW(Velkora::Update());
}

TEST_F(Subscription, ClonesOutliveTheirUpdateAndReleaseOnce) {
  auto skeleton = SkeletonTracker::Create();
  std::shared_ptr<SkeletonData> kept;
  skeleton->OnSkeletonUpdateEvent.Add(SkeletonTracker::OnSkeletonUpdate::FromCallable(
      this, [&](const std::shared_ptr<SkeletonData>& data) { kept = data->Clone(); }));
  engine->script.users = 2;
  Velkora::Update();
  Velkora::Update();
  ASSERT_NE(kept, nullptr);
  // Two updates made two clones, but assigning the second to kept dropped the first, leaving one
  // reference.
  EXPECT_EQ(engine->LiveReferences(), 1);
  const int64_t addRefs = engine->AddRefCalls();
  // A clone already owns its reference, so Initialize must not take another. The second Dispose
  // below must likewise do nothing.
  kept->Initialize();
  EXPECT_EQ(engine->AddRefCalls(), addRefs);
  EXPECT_EQ(kept->NumUsers(), 2);
  EXPECT_EQ(kept->Skeletons()[1]->ID(), 2);
  kept->Dispose();
  kept->Dispose();
  EXPECT_EQ(engine->LiveReferences(), 0);
}

TEST_F(Subscription, FailingCreationRaisesTheEngineError) {
  engine->FailCreate("HandTracker", 5);
  EXPECT_THROW(HandTracker::Create(), ModuleNotFoundException);
  EXPECT_EQ(engine->LiveModules("HandTracker"), 0);
}

TEST_F(Subscription, DestroyingAConnectedModuleDisconnectsIt) {
  {
    // The inner scope ends the module's life while it is still connected by the poll, so
    // destruction itself has to disconnect it.
    auto user = UserTracker::Create();
    (void)user->GetUserFrame();
    EXPECT_EQ(engine->ConnectedModules("UserTracker"), 1);
  }
  EXPECT_EQ(engine->ConnectedModules("UserTracker"), 0);
  EXPECT_EQ(engine->LiveModules("UserTracker"), 0);
}

class DepthConversions : public Subscription {};

TEST_F(DepthConversions, CentreMapsToTheOpticalAxisAndBack) {
  auto depth = DepthSensor::Create();  // scripted: 640 x 480, HFOV 1 rad
  const Vector3 real = depth->ConvertProjToRealCoords(320, 240, 1000);
  EXPECT_EQ(real, Vector3(0, 0, 1000));
  EXPECT_EQ(depth->ConvertRealToProjCoords(real), Vector3(320, 240, 1000));

  // Focal length in pixels from half the width and half the view angle: 320 / tan(0.5) is about
  // 585.8. The fractional inputs are cut to pixel (0, 0) at depth 1000, giving x of about -546.3
  // and y of about 409.7. Y is positive because image rows run downwards and real-world y upwards.
  const float f = 320.0f / static_cast<float>(std::tan(0.5));
  const Vector3 corner = depth->ConvertProjToRealCoords(Vector3(0.9f, 0.2f, 1000.7f));
  EXPECT_FLOAT_EQ(corner.x, -320.0f * 1000 / f);
  EXPECT_FLOAT_EQ(corner.y, 240.0f * 1000 / f);
  EXPECT_FLOAT_EQ(corner.z, 1000);
  const Vector3 back = depth->ConvertRealToProjCoords(corner.x, corner.y, corner.z);
  EXPECT_NEAR(back.x, 0, 1e-3);
  EXPECT_NEAR(back.y, 0, 1e-3);
}

TEST(PerformanceCounterTest, WindowFillsInOrderAndWraps) {
  using namespace std::chrono;
  const system_clock::time_point start{};
  PerformanceCounter counter(30);
  // The first tick has no predecessor to measure from, so it yields an empty result.
  EXPECT_EQ(counter.Tick(start), PerformanceInfo{});
  // Tick k (2..31) records an interval of k ms.
  system_clock::time_point t = start;
  PerformanceInfo info;
  double sum = 0;
  for (int k = 2; k <= 31; ++k) {
    t += milliseconds(k);
    info = counter.Tick(t);
    sum += k;
    EXPECT_DOUBLE_EQ(info.lastTimespan, k);
    // The divisor is the full window from the start: after the first interval of 2 ms the average
    // is 2 / 30, not 2. Once all 30 are in, the sum is 495 and the average 16.5.
    EXPECT_DOUBLE_EQ(info.averageTimespan, sum / 30);  // unfilled entries count as 0
    EXPECT_DOUBLE_EQ(info.maximumTimespan, k);
  }
  t += milliseconds(1);
  info = counter.Tick(t);  // tick 32 overwrites tick 2's interval
  // (495 - 2 + 1) / 30 is about 16.47. The maximum stays 31, since that interval is still in the
  // window.
  EXPECT_DOUBLE_EQ(info.averageTimespan, (sum - 2 + 1) / 30);
  EXPECT_DOUBLE_EQ(info.maximumTimespan, 31);
  EXPECT_THROW(PerformanceCounter(0), std::invalid_argument);
  try {
    PerformanceCounter bad(-1);
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Window size must be positive");
  }
}

}  // namespace
}  // namespace velkora
