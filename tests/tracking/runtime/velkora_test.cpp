/*
 * Exercises the static Velkora entry points and the modules created through them, with no real
 * device or network. Facade tests start with no implementation, while StreamMode tests start after
 * an Init in DEBUG mode. Native behaviour is scripted by a ScriptedEngine, which has to be
 * constructed before the native Init that uses it. Tracker sets and issues are stored or queued
 * first and reach handlers when Velkora::Update runs, so the delivery tests follow the order add
 * handler, store, Update, check.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "runtime_fixture.h"
#include "tracking/model/exceptions.h"
#include "tracking/runtime/modules.h"
#include "tracking/runtime/testing/scripted_engine.h"

namespace velkora {
namespace {

using testing::ScriptedEngine;

class Facade : public RuntimeTest {};

TEST_F(Facade, UseBeforeInitFailsExceptRelease) {
  const std::function<void()> calls[] = {
      [] { Velkora::Run(); },
      [] { Velkora::Update(); },
      [] { Velkora::SetConfigValue("a", "b"); },
      [] { (void)Velkora::GetConfigValue("a"); },
      [] { (void)Velkora::GetInstancesJson(); },
  };
  // A different exception type is not caught here and fails the test, so the loop pins the exact
  // type as well as the fact that the call fails.
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "no error before Init";
    } catch (const ModuleNotInitializedException& e) {
      EXPECT_STREQ(e.what(), "");
    }
  }
  // Release is the exception to the rule: with nothing to release it must return quietly.
  EXPECT_NO_THROW(Velkora::Release());
}

TEST_F(Facade, ModeSelectsTheImplementation) {
  EXPECT_TRUE(Velkora::IsNative());  // before any Init
  // DEBUG runs first in each pass, so the later switch to native is the work of the second Init
  // and not left over from the pass before. The engine lives for one pass and is built after the
  // DEBUG Init, which is why its init count is exactly 1.
  for (int32_t value : {0, 5, -1}) {
    Velkora::Init("", Velkora::DEBUG);
    EXPECT_FALSE(Velkora::IsNative());
    ScriptedEngine engine;
    Velkora::Init("", static_cast<Velkora::VelkoraMode>(value));
    EXPECT_TRUE(Velkora::IsNative()) << value;
    EXPECT_EQ(engine.initCalls(), 1);
  }
}

// No ScriptedEngine is constructed here, so native mode has nothing to call and Init must throw.
TEST_F(Facade, NativeModeWithoutABindingFailsClearly) {
  try {
    Velkora::Init("", Velkora::RELEASE);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "VelkoraException: no native tracking binding is installed");
  }
  EXPECT_THROW(DepthSensor::Create(), Exception);  // Create() before Init picks native
  EXPECT_NO_THROW(IssueTracker::Create());         // issues always use the stream variant
}

TEST_F(Facade, ReleaseKeepsTheImplementationAndInitReplacesIt) {
  ScriptedEngine engine;
  Velkora::Init("", Velkora::RELEASE);
  // Holding this shared pointer keeps the old implementation alive. A new one therefore cannot be
  // given the same address, and the inequality check after the second Init is reliable.
  auto first = Velkora::Impl();
  Velkora::Release();
  Velkora::Release();
  // Both calls reach the engine: the facade does not remember that it has already released.
  EXPECT_EQ(engine.releaseCalls(), 2);
  EXPECT_EQ(Velkora::Impl(), first);
  Velkora::Init("", Velkora::RELEASE);
  EXPECT_NE(Velkora::Impl(), first);
  EXPECT_EQ(engine.releaseCalls(), 2);  // the replaced one is not released
}

TEST_F(Facade, EngineErrorsPropagate) {
  ScriptedEngine engine;
  // The scripted code 3 must surface from Init as BadConfigValueException.
  engine.FailInit(3);
  EXPECT_THROW(Velkora::Init("", Velkora::RELEASE), BadConfigValueException);
  // Init has just failed, yet Run must still reach the engine and report code 8 as
  // ModuleNotStartedException, so a failed Init leaves an implementation in place.
  engine.FailRun(8);
  try {
    Velkora::Run();
    ADD_FAILURE();
  } catch (const ModuleNotStartedException& e) {
    EXPECT_EQ(e.Message(), "VelkoraException (ModuleNotStartedException)");
  }
  // A scripted failure is used up by one call; the next Run succeeds.
  EXPECT_NO_THROW(Velkora::Run());
}

// Counts deliveries. Handlers are bound to its address, so it must outlive their registration.
struct IssueSink {
  int calls = 0;
  void OnIssues(const std::shared_ptr<issues::IssuesData>&) { ++calls; }
};

TEST_F(Facade, IssueHandlersAreForwardedFromTheImplementation) {
  ScriptedEngine engine;
  IssueSink sink;
  const auto handler = IssueHandler::Bind<&IssueSink::OnIssues>(&sink);

  Velkora::onIssueUpdateEvent.Add(handler);  // no implementation yet: only the facade's list
  EXPECT_FALSE(engine.IssueCallbackRegistered());
  Velkora::onIssueUpdateEvent.Remove(handler);

  Velkora::Init("", Velkora::RELEASE);
  // With an implementation present, the same Add now goes further than the facade's list: the
  // handler side shows up once on the implementation's event and the engine gets its callback.
  Velkora::onIssueUpdateEvent.Add(handler);
  EXPECT_TRUE(engine.IssueCallbackRegistered());
  EXPECT_EQ(Velkora::Impl()->onIssueUpdateEvent.Count(), 1u);

  auto data = std::make_shared<issues::IssuesData>();
  data->AddUserIssue(1, issues::OcclusionIssue{});
  engine.QueueIssues(data);
  Velkora::Update();
  EXPECT_EQ(sink.calls, 1);

  // Removing the last handler must undo the whole chain, down to the engine's callback. The issues
  // queued afterwards must leave the count at 1.
  Velkora::onIssueUpdateEvent.Remove(handler);
  EXPECT_FALSE(engine.IssueCallbackRegistered());
  EXPECT_TRUE(Velkora::Impl()->onIssueUpdateEvent.Empty());
  engine.QueueIssues(data);
  Velkora::Update();
  EXPECT_EQ(sink.calls, 1);
}

class StreamMode : public RuntimeTest {
 protected:
  void SetUp() override {
    // The base SetUp calls Velkora::Reset, so it has to run before Init or it would drop the
    // implementation just made.
    RuntimeTest::SetUp();
    Velkora::Init("ignored", Velkora::DEBUG);
  }
};

TEST_F(StreamMode, ConfigStoreRejectsASecondWriteOfAKey) {
  EXPECT_EQ(Velkora::GetConfigValue("Settings.IPAddress"), "");
  Velkora::SetConfigValue("Settings.IPAddress", "192.168.43.1");
  EXPECT_EQ(Velkora::GetConfigValue("Settings.IPAddress"), "192.168.43.1");
  // Keys can be written once per implementation; a second write throws instead of replacing the
  // value.
  EXPECT_THROW(Velkora::SetConfigValue("Settings.IPAddress", "x"), std::invalid_argument);
  EXPECT_EQ(Velkora::GetInstancesJson(), "");
  EXPECT_NO_THROW(Velkora::Release());
  Velkora::Init("", Velkora::DEBUG);
  EXPECT_EQ(Velkora::GetConfigValue("Settings.IPAddress"), "");  // a fresh store
}

TEST_F(StreamMode, ModulesAnswerWithoutANetwork) {
  auto depth = DepthSensor::Create();
  auto color = ColorSensor::Create();
  auto skeleton = SkeletonTracker::Create();
  // The cast proves that DEBUG mode produced the wireless variant; the checks below are the
  // answers it gives with no data received.
  ASSERT_NE(dynamic_cast<WirelessDepthSensor*>(depth.get()), nullptr);
  EXPECT_FALSE(depth->IsMirror());
  EXPECT_EQ(depth->GetOutputMode(), (OutputMode{0, 640, 480, 0}));
  EXPECT_EQ(color->GetOutputMode(), OutputMode{});
  EXPECT_EQ(depth->Ptr(), 0u);
  EXPECT_TRUE(skeleton->IsAutoTracking());
  EXPECT_TRUE(skeleton->IsTracking(17));
  EXPECT_EQ(skeleton->GetProcessingTime(), 0);
  EXPECT_EQ(UserTracker::Create()->GetProcessingTime(), 0);
  EXPECT_EQ(HandTracker::Create()->GetProcessingTime(), 0);
  EXPECT_EQ(GestureRecognizer::Create()->GetProcessingTime(), 0);
  EXPECT_EQ(IssueTracker::Create()->GetProcessingTime(), 0);
  EXPECT_EQ(skeleton->GetPerformanceInfo(), "");
  (void)depth->GetDepthFrame();
  // Asking for a frame, as just done, leaves the sensor subscribed, and Update must cope with that
  // although no data ever arrives.
  EXPECT_TRUE(depth->IsSubscribed());
  EXPECT_NO_THROW(Velkora::Update());
}

TEST_F(StreamMode, SkeletonTrackerReadsTheServerAddress) {
  auto byDefault = SkeletonTracker::Create();
  EXPECT_EQ(static_cast<WirelessSkeletonTracker&>(*byDefault).ServerIPAddress(), "192.168.1.1");
  // The address is read when a tracker is created, so this write affects the second tracker and
  // not the first.
  Velkora::SetConfigValue("Settings.IPAddress", "192.168.43.1");
  auto configured = SkeletonTracker::Create();
  EXPECT_EQ(static_cast<WirelessSkeletonTracker&>(*configured).ServerIPAddress(), "192.168.43.1");
}

TEST_F(StreamMode, OnlyTheNewestStoredSetIsDeliveredAtTheNextUpdate) {
  auto tracker = std::static_pointer_cast<WirelessSkeletonTracker>(SkeletonTracker::Create());
  std::vector<uint64_t> delivered;
  tracker->OnSkeletonUpdateEvent.Add(SkeletonTracker::OnSkeletonUpdate::FromCallable(
      this,
      [&](const std::shared_ptr<SkeletonData>& data) { delivered.push_back(data->Timestamp()); }));

  // The worker thread's side of the hand-over.
  std::thread worker([&] {
    tracker->StoreSkeletonBuffer(std::make_shared<SkeletonData>(SkeletonData::SkeletonList{}, 1));
    tracker->StoreSkeletonBuffer(std::make_shared<SkeletonData>(SkeletonData::SkeletonList{}, 2));
    tracker->RecordFrameInterval();
    tracker->RecordFrameInterval();
  });
  // Joining before Update guarantees that both sets are stored, set 2 having replaced set 1.
  // Without the join, an Update could run between the two stores and deliver both.
  worker.join();
  Velkora::Update();
  // The second Update finds nothing new and must not deliver set 2 again.
  Velkora::Update();
  EXPECT_EQ(delivered, (std::vector<uint64_t>{2}));
  EXPECT_EQ(tracker->GetSkeletonData()->Timestamp(), 2u);
  EXPECT_NE(tracker->GetPerformanceInfo(), "");
}

TEST_F(StreamMode, AHandlerThatDropsTheTrackerLeavesLaterHandlersTheSameLiveSet) {
  auto tracker = std::static_pointer_cast<WirelessSkeletonTracker>(SkeletonTracker::Create());
  // Raw pointers are kept so that the test itself does not prolong the life of the set. They may
  // be compared after Update but not dereferenced; the timestamp is copied inside the handler for
  // that reason.
  std::vector<const SkeletonData*> first, second;
  std::vector<uint64_t> timestamps;
  tracker->OnSkeletonUpdateEvent.Add(SkeletonTracker::OnSkeletonUpdate::FromCallable(
      &first, [&](const std::shared_ptr<SkeletonData>& data) {
        first.push_back(data.get());
        tracker.reset();  // the last owner goes inside the tracker's own event
      }));
  tracker->OnSkeletonUpdateEvent.Add(SkeletonTracker::OnSkeletonUpdate::FromCallable(
      &second, [&](const std::shared_ptr<SkeletonData>& data) {
        second.push_back(data.get());
        timestamps.push_back(data->Timestamp());
      }));
  // The test keeps no reference to this set. Once the first handler has dropped the tracker, the
  // dispatch itself must keep both the event and the set alive until the second handler returns.
  tracker->StoreSkeletonBuffer(std::make_shared<SkeletonData>(SkeletonData::SkeletonList{}, 7));
  Velkora::Update();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(second, first);
  EXPECT_EQ(timestamps, (std::vector<uint64_t>{7}));
}

TEST_F(StreamMode, TheNetworkClientPlugsInThroughTheFactory) {
  struct NetworkTracker : WirelessSkeletonTracker {
    using WirelessSkeletonTracker::WirelessSkeletonTracker;
  };
  std::shared_ptr<WirelessVelkora> seen;
  // The factory captures a local by reference; the fixture's TearDown clears it, so it cannot be
  // called by a later test.
  WirelessVelkora::SetSkeletonTrackerFactory([&](const std::shared_ptr<WirelessVelkora>& runtime) {
    seen = runtime;
    return std::make_shared<NetworkTracker>(runtime);
  });
  auto tracker = SkeletonTracker::Create();
  EXPECT_NE(dynamic_cast<NetworkTracker*>(tracker.get()), nullptr);
  // The factory must be handed the current implementation, not a separate instance.
  EXPECT_EQ(seen, Velkora::Impl());
}

// No skeleton tracker is created here, and Update must raise no issue event without one.
TEST_F(StreamMode, IssuesNeverFire) {
  IssueSink sink;
  Velkora::onIssueUpdateEvent.Add(IssueHandler::Bind<&IssueSink::OnIssues>(&sink));
  Velkora::Update();
  EXPECT_EQ(sink.calls, 0);
}

}  // namespace
}  // namespace velkora
