// The tracking manager: start-up, module states, frame handlers, pause and resume.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/core/log.h"
#include "tests/services/manager_fixture.h"

namespace cr {
namespace {

using velkora::Gesture;
using velkora::GestureType;

struct StartupCase {
  android::InitAnswer answer;
  VelkoraInitState expected;
};

// Only INIT_OK may start the runtime, but the state is still published and the screen and frame
// rate settings still apply after a failed exchange.
TEST_F(ManagerTest, StartUpStateDecidesWhetherTrackingStarts) {
  const StartupCase cases[] = {
      {android::InitAnswer::Ok, INIT_OK},
      {android::InitAnswer::ManagerNotInstalled, INIT_VELKORA_MANAGER_NOT_INSTALLED},
      {android::InitAnswer::ResourcesNotInstalled, INIT_VELKORA_RESOURCES_NOT_INSTALLED},
      {android::InitAnswer::ServiceError, INIT_VELKORA_SERVICE_ERROR},
      {android::InitAnswer::NotSupported, INIT_VELKORA_NOT_SUPPORTED},
      {android::InitAnswer::NoJavaClass, INIT_VELKORA_NOT_SUPPORTED},
  };
  for (const StartupCase& c : cases) {
    SCOPED_TRACE(std::string(android::InitAnswerName(c.answer)));
    // The old engine goes before the statics are reset and the new answer is set, so that nothing
    // of the previous row's manager is alive when the next one starts.
    engine.reset();
    ResetStatics();
    android::SetSettings({c.answer, std::chrono::milliseconds(0)});
    engine = std::make_unique<Engine>();
    // The scripted engine outlives the rows and keeps counting, so each row compares differences
    // instead of totals.
    const int initsBefore = scripted.initCalls();
    const int updatesBefore = scripted.updateCalls();

    // The handler holds its own shared pointer to the vector, which therefore lives as long as the
    // handler does. The raw pointer only identifies the target.
    auto raised = std::make_shared<std::vector<VelkoraInitState>>();
    // The event has to be attached in this callback: the state is raised during start-up, and a
    // handler added after CreateManager returns would miss it.
    VelkoraManager& manager = CreateManager([&](VelkoraManager& m) {
      m.runInBackground = true;
      m.initEvent = std::make_shared<InitEvent>();
      m.initEvent->Add(InitEvent::Handler::FromCallable(
          raised.get(), [raised](VelkoraInitState s) { raised->push_back(s); }));
    });
    RunFrames(3);

    const bool started = c.expected == INIT_OK;
    EXPECT_EQ(manager.initState, c.expected);
    EXPECT_EQ(VelkoraManager::InitState(), c.expected);
    // Comparing the whole vector also proves that the three frames did not raise the state a
    // second time.
    EXPECT_EQ(*raised, std::vector<VelkoraInitState>{c.expected});
    EXPECT_EQ(Screen::sleepTimeout(), kSleepNever);
    EXPECT_EQ(Application::targetFrameRate(), 60);
    EXPECT_TRUE(Application::runInBackground());
    // A started runtime is initialised once and then updated once per frame, which gives 3 for the
    // three frames above. A failed start gives 0 for both.
    EXPECT_EQ(scripted.initCalls() - initsBefore, started ? 1 : 0);
    EXPECT_EQ(scripted.updateCalls() - updatesBefore, started ? 3 : 0);
    EXPECT_EQ(VelkoraManager::SkeletonTracker() != nullptr, started);
    EXPECT_EQ(VelkoraManager::SkeletonData() != nullptr, started);
  }
}

// Reading is granted beforehand and must not be requested again; the other two permissions are
// asked for exactly once.
TEST_F(ManagerTest, StartUpLogsAndAsksForMissingPermissionsInOrder) {
  android::Permission::Reset({android::kReadExternalStorage});
  LogCapture log;
  CreateManager();
  EXPECT_EQ(android::Permission::RequestCount(android::kWriteExternalStorage), 1);
  EXPECT_EQ(android::Permission::RequestCount(android::kReadExternalStorage), 0);
  EXPECT_EQ(android::Permission::RequestCount(android::kAccessCoarseLocation), 1);
  EXPECT_TRUE(log.Contains("Init OK"));
  EXPECT_TRUE(log.Contains("Run OK"));
  // The six modules exist and the engine runs.
  EXPECT_TRUE(VelkoraManager::DepthSensor() && VelkoraManager::ColorSensor() &&
              VelkoraManager::UserTracker() && VelkoraManager::SkeletonTracker() &&
              VelkoraManager::GestureRecognizer() && VelkoraManager::HandTracker());
  EXPECT_EQ(scripted.runCalls(), 1);
}

TEST_F(ManagerTest, NetworkSensorOnlyOnDesktopHosts) {
  struct Case {
    HostKind host;
    WifiConnect wifi;
    bool native;
    std::string address;
  };
  // Leaving native mode takes both a desktop or editor host and a chosen sensor. The Android row
  // has a sensor and the last row has a desktop host, and both stay native.
  const Case cases[] = {
      {HostKind::Desktop, WifiConnect::Sensaro, false, "192.168.1.1"},
      {HostKind::Editor, WifiConnect::Pellavo, false, "192.168.43.1"},
      {HostKind::Android, WifiConnect::Sensaro, true, ""},
      {HostKind::Desktop, WifiConnect::none, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(HostKindName(c.host)) + " " +
                 std::to_string(static_cast<int>(c.wifi)));
    engine.reset();
    ResetStatics();
    android::SetSettings({android::InitAnswer::Ok, std::chrono::milliseconds(0)});
    EngineOptions options;
    options.host = c.host;
    engine = std::make_unique<Engine>(options);
    CreateManager([&](VelkoraManager& m) { m.wifiConnect = c.wifi; });
    EXPECT_EQ(velkora::Velkora::IsNative(), c.native);
    EXPECT_EQ(velkora::Velkora::GetConfigValue("Settings.IPAddress"), c.address);
    // Even where GetConfigValue reports an address, the scripted engine does not receive it.
    EXPECT_TRUE(scripted.ConfigValue("Settings.IPAddress").empty());
  }
}

TEST_F(ManagerTest, ChangeModulsStateBeforeInitialisationRecordsNothing) {
  // The failed exchange leaves a manager object without a runtime, which is the condition under
  // test.
  android::SetSettings({android::InitAnswer::ServiceError, std::chrono::milliseconds(0)});
  VelkoraManager& manager = CreateManager();
  manager.ChangeModulsState(true, true, true, true, true, true);
  EXPECT_EQ(manager.AppliedModuleStates(), VelkoraManager::ModuleFlags{});

  // Once the runtime exists the same request takes effect.
  manager.StartVelkora();
  EXPECT_EQ(manager.AppliedModuleStates(),
            (VelkoraManager::ModuleFlags{true, true, true, true, true, true}));
  // The arguments are the complete wanted state, not a change to it. Skeleton comes first and hand
  // second, so this call keeps the first connected and disconnects the other.
  manager.ChangeModulsState(true, false, true, false, true, false);
  EXPECT_EQ(manager.AppliedModuleStates(),
            (VelkoraManager::ModuleFlags{true, false, true, false, true, false}));
  EXPECT_EQ(scripted.ConnectedModules("HandTracker"), 0);
  EXPECT_EQ(scripted.ConnectedModules("SkeletonTracker"), 1);
}

TEST_F(ManagerTest, SameStateTwiceSubscribesOnceAndReswitchingEmptiesTheSlot) {
  VelkoraManager& manager = CreateManager();
  // Start-up has already switched everything on, so this repeats the current state. A second
  // subscription would show as a usage count or subscribe count of 2.
  manager.ChangeModulsState(true, true, true, true, true, true);
  EXPECT_EQ(VelkoraManager::SkeletonTracker()->UsageCount(), 1);
  EXPECT_EQ(VelkoraManager::HandTracker()->UsageCount(), 1);
  EXPECT_EQ(scripted.SubscribeCalls("SkeletonTracker"), 1);

  RunFrames(1);
  // The slot must be filled first, otherwise the null check after the switching would prove
  // nothing.
  ASSERT_TRUE(VelkoraManager::SkeletonData());
  // Off and on again with no frame in between: the subscription is back, but the old data must not
  // survive the switch.
  manager.ChangeModulsState(false, true, true, true, true, true);
  manager.ChangeModulsState(true, true, true, true, true, true);
  EXPECT_EQ(VelkoraManager::SkeletonData(), nullptr);  // empty until the next frame
  EXPECT_TRUE(VelkoraManager::DepthFrame());           // untouched
  RunFrames(1);
  EXPECT_TRUE(VelkoraManager::SkeletonData());
  EXPECT_EQ(VelkoraManager::SkeletonTracker()->UsageCount(), 1);
}

TEST_F(ManagerTest, EachFrameReplacesTheStoredCopyAndRaisesIt) {
  CreateManager();
  std::vector<std::shared_ptr<velkora::SkeletonData>> seen;
  int depthEvents = 0, colorEvents = 0, userEvents = 0, handEvents = 0;
  int tag = 0;
  VelkoraManager::onSkeletonTrackerUpdate +=
      Event<const std::shared_ptr<velkora::SkeletonData>&>::Handler::FromCallable(
          &tag, [&](const std::shared_ptr<velkora::SkeletonData>& d) { seen.push_back(d); });
  // The comparison adds 1 only if the raised object is the one already in the slot. A count of 5
  // after five frames therefore shows that the manager stores the copy before raising it.
  VelkoraManager::onDepthUpdate += decltype(VelkoraManager::onDepthUpdate)::Handler::FromCallable(
      &tag, [&](const auto& f) { depthEvents += f == VelkoraManager::DepthFrame(); });
  VelkoraManager::onColorUpdate += decltype(VelkoraManager::onColorUpdate)::Handler::FromCallable(
      &tag, [&](const auto& f) { colorEvents += f == VelkoraManager::ColorFrame(); });
  VelkoraManager::onUserTrackerUpdate +=
      decltype(VelkoraManager::onUserTrackerUpdate)::Handler::FromCallable(
          &tag, [&](const auto& f) { userEvents += f == VelkoraManager::UserFrame(); });
  VelkoraManager::onHandsTrackerUpdate +=
      decltype(VelkoraManager::onHandsTrackerUpdate)::Handler::FromCallable(
          &tag, [&](const auto& f) { handEvents += f == VelkoraManager::HandTrackerData(); });

  RunFrames(1);
  // Five stored copies, one engine reference each; the lent payloads went back.
  EXPECT_EQ(scripted.LiveReferences(), 5);
  RunFrames(4);
  // Five frames with five copies each would leave 25 references if replaced copies were not given
  // back.
  EXPECT_EQ(scripted.LiveReferences(), 5);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen.back(), VelkoraManager::SkeletonData());
  // The vector keeps the C++ objects alive, but not their engine handles: only the newest copy
  // still has one.
  EXPECT_TRUE(seen.back()->HasHandle());
  EXPECT_FALSE(seen.front()->HasHandle());  // an older copy was disposed when replaced
  EXPECT_EQ(depthEvents, 5);
  EXPECT_EQ(colorEvents, 5);
  EXPECT_EQ(userEvents, 5);
  EXPECT_EQ(handEvents, 5);
  VelkoraManager::onSkeletonTrackerUpdate.RemoveTarget(&tag);
}

TEST_F(ManagerTest, GesturesAreRaisedOneByOneInOrder) {
  CreateManager();
  std::vector<Gesture> seen;
  int tag = 0;
  VelkoraManager::onNewGesture += VelkoraManager::OnNewGestureHandler::FromCallable(
      &tag, [&](Gesture g) { seen.push_back(g); });

  RunFrames(1);  // no gestures reported: nothing raised
  EXPECT_TRUE(seen.empty());

  // User 1 appears on both sides of user 2, so grouping the gestures by user instead of keeping
  // their order would fail the comparison.
  const std::vector<Gesture> three = {{1, GestureType::GestureWaving},
                                      {2, GestureType::GestureSwipeLeft},
                                      {1, GestureType::GestureSwipeRight}};
  scripted.script.gestures = three;
  RunFrames(1);
  EXPECT_EQ(seen, three);
  EXPECT_EQ(scripted.LiveReferences(), 5);  // gesture data is never stored
}

// Hand data for both users arrives with the frame, but the current hands stay null until a user
// has been chosen.
TEST_F(ManagerTest, CurrentHandsFollowTheCurrentUser) {
  scripted.script.users = 2;
  CreateManager();
  RunFrames(1);
  ASSERT_TRUE(VelkoraManager::HandTrackerData());
  EXPECT_EQ(VelkoraManager::HandTrackerData()->NumUsers(), 2);
  EXPECT_EQ(VelkoraManager::СurrentHands(), nullptr);  // no current user yet

  // The skeleton frame is fed to the tracker by hand here. One more frame is then run before the
  // hands of the chosen user are expected.
  CurrentUserTracker::OnSkeletonFrame(VelkoraManager::SkeletonData().get());
  ASSERT_EQ(CurrentUserTracker::CurrentUser(), 1);
  RunFrames(1);
  ASSERT_TRUE(VelkoraManager::СurrentHands());
  EXPECT_EQ(VelkoraManager::СurrentHands()->UserId(), 1);
  // The two names look alike but differ in their first letter, one being a Latin C and the other a
  // Cyrillic one. They are separate identifiers and must return the same object.
  EXPECT_EQ(VelkoraManager::CurrentHands(), VelkoraManager::СurrentHands());
}

TEST_F(ManagerTest, TwoPausesReleaseTwiceAndOneResumeInitialisesOnce) {
  VelkoraManager& manager = CreateManager();
  RunFrames(1);
  const int releases = scripted.releaseCalls();

  // The engine passes a repeated pause on only once; a host may still send two.
  engine->SetApplicationPaused(true);
  // Calls the manager directly, because a second call through the engine would be filtered out.
  // Each pause releases the runtime, hence 2 below.
  manager.OnApplicationPause(true);
  EXPECT_EQ(scripted.releaseCalls() - releases, 2);
  EXPECT_TRUE(manager.pauseState());
  EXPECT_EQ(VelkoraManager::SkeletonTracker(), nullptr);
  EXPECT_EQ(scripted.LiveReferences(), 0);
  const int updates = scripted.updateCalls();
  RunFrames(2);
  EXPECT_EQ(scripted.updateCalls(), updates);  // no pump while paused

  engine->SetApplicationPaused(false);  // re-initialised within the notification
  // One initialisation from start-up and one from the resume, already done before any frame runs.
  EXPECT_EQ(scripted.initCalls(), 2);
  EXPECT_FALSE(manager.pauseState());
  EXPECT_EQ(manager.AppliedModuleStates(),
            (VelkoraManager::ModuleFlags{true, true, true, true, true, true}));
  RunFrames(3);
  // Later frames must not initialise again; the count stays at 2.
  EXPECT_EQ(scripted.initCalls(), 2);
  EXPECT_TRUE(VelkoraManager::SkeletonData());
}

// Without a preceding pause, a resume notification must neither release the running runtime nor
// initialise it a second time.
TEST_F(ManagerTest, ResumeWithoutPauseDoesNothing) {
  CreateManager();
  engine->SetApplicationPaused(false);
  RunFrames(3);
  EXPECT_EQ(scripted.initCalls(), 1);
  EXPECT_EQ(scripted.releaseCalls(), 0);
}

TEST_F(ManagerTest, StopAndStartBringTrackingBack) {
  VelkoraManager& manager = CreateManager();
  RunFrames(1);
  manager.StopVelkora();
  // An explicit stop releases the runtime without marking the manager as paused, so it takes
  // StartVelkora to bring tracking back.
  EXPECT_FALSE(manager.pauseState());
  EXPECT_EQ(VelkoraManager::SkeletonTracker(), nullptr);
  EXPECT_EQ(scripted.LiveReferences(), 0);
  manager.StartVelkora();
  RunFrames(1);
  EXPECT_TRUE(VelkoraManager::SkeletonData());
  EXPECT_EQ(scripted.initCalls(), 2);
}

// Closing the depth module also takes colour and user tracking down, and starting it brings all
// three back.
TEST_F(ManagerTest, DepthModuleCloseAndStartLeaveTheOtherSubscriptionsAlone) {
  VelkoraManager& manager = CreateManager();
  LogCapture log;
  manager.DepthModuleClose();
  EXPECT_EQ(manager.AppliedModuleStates(),
            (VelkoraManager::ModuleFlags{true, true, false, false, true, false}));
  EXPECT_EQ(scripted.ConnectedModules("DepthSensor"), 0);
  EXPECT_EQ(scripted.ConnectedModules("ColorSensor"), 0);
  EXPECT_EQ(scripted.ConnectedModules("UserTracker"), 0);
  manager.DepthModuleStart();
  EXPECT_TRUE(log.Contains("DepthModuleStart"));
  EXPECT_EQ(manager.AppliedModuleStates(),
            (VelkoraManager::ModuleFlags{true, true, true, true, true, true}));
  // The public switches must follow the applied states, since both describe the same modules.
  EXPECT_TRUE(manager.depthModuleOn && manager.colorModuleOn && manager.userTrackerModuleOn);
  for (const char* module : {"SkeletonTracker", "HandTracker", "GestureRecognizer"}) {
    // Still the single subscription from start-up: these modules were not disconnected and
    // connected again along the way.
    EXPECT_EQ(scripted.SubscribeCalls(module), 1) << module;
  }
  // One subscription at start-up and one from DepthModuleStart.
  EXPECT_EQ(scripted.SubscribeCalls("DepthSensor"), 2);
}

// The second answer leaves tracking unstarted, so the key handling must not depend on a running
// runtime.
TEST_F(ManagerTest, EscapeQuitsWhateverTheTrackingState) {
  for (auto answer : {android::InitAnswer::Ok, android::InitAnswer::ManagerNotInstalled}) {
    SCOPED_TRACE(std::string(android::InitAnswerName(answer)));
    engine.reset();
    ResetStatics();
    android::SetSettings({answer, std::chrono::milliseconds(0)});
    engine = std::make_unique<Engine>();
    CreateManager();
    RunFrames(1);
    EXPECT_FALSE(engine->quitRequested());
    // The key is only queued here; the following frame delivers it to the manager.
    engine->input().QueueKey(Key::Escape, true);
    RunFrames(1);
    EXPECT_TRUE(engine->quitRequested());
  }
}

// A listener that throws ends the manager's callback; the engine logs it and the frame
// goes on with the other behaviours, and no engine reference is left behind.
class Counter : public Behaviour {
  CR_TYPE_NAME(Counter)
 public:
  int updates = 0;
  void Update() override { ++updates; }
};

TEST_F(ManagerTest, ThrowingListenerLeaksNothingAndTheFrameGoesOn) {
  CreateManager();
  // Stands for the other behaviours in the frame. Three updates in three frames show that the
  // exception did not cut a frame short.
  Counter& counter = engine->CreateNode("After").AddComponent<Counter>();
  int tag = 0;
  VelkoraManager::onSkeletonTrackerUpdate +=
      decltype(VelkoraManager::onSkeletonTrackerUpdate)::Handler::FromCallable(
          &tag, [](const auto&) { throw std::runtime_error("listener failed"); });
  LogCapture log;
  RunFrames(3);
  EXPECT_EQ(counter.updates, 3);
  // One logged error per frame, so the listener stays subscribed after throwing and is called
  // again.
  EXPECT_EQ(engine->errorCount(), 3);
  EXPECT_TRUE(log.Contains("Tracking/VelkoraManager: listener failed"));
  VelkoraManager::onSkeletonTrackerUpdate.RemoveTarget(&tag);
  // A frame without the throwing listener, then the teardown. A reference lost during one of the
  // failed raises would still be counted at the end.
  RunFrames(1);
  engine.reset();
  EXPECT_EQ(scripted.LiveReferences(), 0);
}

TEST_F(ManagerTest, InstanceFindsOrCreatesTheManagerAndKeepsIt) {
  VelkoraManager& created = VelkoraManager::Instance();
  EXPECT_EQ(created.name(), "VelkoraManager");
  EXPECT_EQ(&VelkoraManager::Instance(), &created);
  // A manager created on demand goes into the persistent scene instead of an ordinary one.
  EXPECT_EQ(created.node().scene(), &engine->persistentScene());

  engine.reset();
  ResetStatics();
  engine = std::make_unique<Engine>();
  VelkoraManager& inScene = CreateManager();
  // With a manager already in the scene, Instance() must find it and not create a second one,
  // which the count below confirms.
  EXPECT_EQ(&VelkoraManager::Instance(), &inScene);
  EXPECT_EQ(engine->FindObjectsOfType<VelkoraManager>().size(), 1u);
}

// A scene that brings its own manager while one is kept from an earlier scene: the kept one
// takes the scene's module switches and goes on alone; the copy neither initialises nor
// releases the runtime, and the runtime is pumped once per frame.
TEST_F(ManagerTest, ALaterCopyHandsItsModulesToTheKeptManagerAndRemovesItself) {
  VelkoraManager& kept = CreateManager([](VelkoraManager& m) {
    m.handsTrackerModuleOn = false;
    m.depthModuleOn = false;
  });
  // Marks the node to survive scene changes, which makes this manager the one kept from an earlier
  // scene.
  engine->DontDestroyOnLoad(kept.node());
  RunFrames(1);
  // The hand module must really be off here; otherwise its being on later could not be credited to
  // the copy.
  ASSERT_FALSE(kept.AppliedModuleStates().hand);

  // The copy differs from the defaults only in colour. Its switches reach the kept manager within
  // CreateManager, before any frame runs. The Ref lets the test ask later whether the copy still
  // exists.
  Ref<VelkoraManager> copy(&CreateManager([](VelkoraManager& m) { m.colorModuleOn = false; }));
  EXPECT_EQ(kept.AppliedModuleStates(),
            (VelkoraManager::ModuleFlags{true, true, true, false, true, true}));
  EXPECT_TRUE(kept.handsTrackerModuleOn);
  EXPECT_TRUE(kept.depthModuleOn);
  EXPECT_FALSE(kept.colorModuleOn);
  const int updates = scripted.updateCalls();
  RunFrames(3);
  EXPECT_FALSE(copy);
  EXPECT_EQ(engine->FindObjectsOfType<VelkoraManager>(true).size(), 1u);
  // Three frames give three updates; two managers both driving the runtime would give six.
  EXPECT_EQ(scripted.updateCalls() - updates, 3);
  EXPECT_EQ(scripted.initCalls(), 1);
  // The copy's removal must not release the runtime that the kept manager is still using.
  EXPECT_EQ(scripted.releaseCalls(), 0);
  EXPECT_TRUE(VelkoraManager::HandTrackerData());
  EXPECT_NE(VelkoraManager::SkeletonTracker(), nullptr);
}

TEST_F(ManagerTest, DestroyingTheManagerReleasesEverything) {
  VelkoraManager& manager = CreateManager();
  RunFrames(2);
  LogCapture log;
  Destroy(manager.node());
  // The release is checked after one more frame, once the requested destruction has been carried
  // out.
  RunFrames(1);
  EXPECT_TRUE(log.Contains("CloseUserGen"));
  EXPECT_EQ(scripted.LiveReferences(), 0);
  EXPECT_EQ(VelkoraManager::SkeletonTracker(), nullptr);
  EXPECT_EQ(scripted.LiveModules("SkeletonTracker"), 0);
}

TEST_F(ManagerTest, AStartUpThatFailsHalfWayLeavesTheLaterHandlesEmpty) {
  struct Case {
    const char* failingModule;
    int modulesCreated;  // in creation order: depth, colour, user, skeleton, gesture, hand
  };
  // The number equals the position of the failing module in the creation order. If UserTracker
  // fails, depth and colour exist already, which makes 2.
  const Case cases[] = {{"DepthSensor", 0},
                        {"UserTracker", 2},
                        {"SkeletonTracker", 3},
                        {"GestureRecognizer", 4},
                        {"HandTracker", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingModule);
    engine.reset();
    ResetStatics();
    android::SetSettings({android::InitAnswer::Ok, std::chrono::milliseconds(0)});
    // Declared before the engine is built and outlives it: the engine is reset at the end of the
    // row, so the manager can still give its references back to this object.
    velkora::testing::ScriptedEngine failing;  // installed in place of the fixture's engine
    failing.FailCreate(c.failingModule, 1);
    engine = std::make_unique<Engine>();
    const int64_t errorsBefore = engine->errorCount();
    VelkoraManager& manager = CreateManager();
    EXPECT_EQ(engine->errorCount() - errorsBefore, 1);  // the creation error, logged by the engine
    const bool handles[] = {VelkoraManager::DepthSensor() != nullptr,
                            VelkoraManager::ColorSensor() != nullptr,
                            VelkoraManager::UserTracker() != nullptr,
                            VelkoraManager::SkeletonTracker() != nullptr,
                            VelkoraManager::GestureRecognizer() != nullptr,
                            VelkoraManager::HandTracker() != nullptr};
    // For a count of 2, handles 0 and 1 must be set and 2 to 5 must be null.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(handles[i], i < c.modulesCreated) << "module " << i;
    EXPECT_EQ(failing.runCalls(), 0);

    // Switching modules afterwards does nothing without a skeleton tracker, and skips the
    // missing modules with one.
    manager.ChangeModulsState(true, true, true, true, true, true);
    // The skeleton tracker is the fourth module, so it exists only when more than three were
    // created. The GestureRecognizer and HandTracker rows record the request; the first three do
    // not.
    const bool recorded = c.modulesCreated > 3;
    EXPECT_EQ(manager.AppliedModuleStates().skel, recorded);
    EXPECT_EQ(failing.ConnectedModules("SkeletonTracker"), recorded ? 1 : 0);
    RunFrames(2);
    // Tearing down a half-started manager must also return whatever was taken.
    engine.reset();
    EXPECT_EQ(failing.LiveReferences(), 0);
  }
}

// A listener that switches its module off or stops the runtime empties the manager's
// slot in the middle of a raise; the listeners after it still get the copy the raise began
// with, readable, and it goes back to the engine once the raise is over.
TEST_F(ManagerTest, LaterListenersGetTheRaisedCopyWhateverEarlierListenersStop) {
  struct Case {
    const char* what;
    std::function<void(VelkoraManager&)> stop;
    // Five copies are stored in a normal frame. Closing depth also empties the colour and user
    // slots, which leaves 2; stopping the runtime empties all five.
    int64_t referencesAfter;  // stored copies left: skeleton and hands when only depth went
  };
  const Case cases[] = {
      {"depth module off", [](VelkoraManager& m) { m.DepthModuleClose(); }, 2},
      {"runtime stopped", [](VelkoraManager& m) { m.StopVelkora(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.reset();
    ResetStatics();
    android::SetSettings({android::InitAnswer::Ok, std::chrono::milliseconds(0)});
    engine = std::make_unique<Engine>();
    VelkoraManager& manager = CreateManager();
    RunFrames(1);
    // The modules outlive the stop: what a module does when its last owner goes inside its
    // own event is not the manager's business.
    const auto keepModules =
        std::make_tuple(VelkoraManager::DepthSensor(), VelkoraManager::ColorSensor(),
                        VelkoraManager::UserTracker(), VelkoraManager::SkeletonTracker(),
                        VelkoraManager::GestureRecognizer(), VelkoraManager::HandTracker());

    // Only the addresses matter: they are the targets by which the two handlers are removed again.
    int first = 0, second = 0;
    std::shared_ptr<velkora::DepthFrame> stopperGot, readerGot;
    bool readerHadHandle = false;
    uint16_t pixel = 0;
    VelkoraManager::onDepthUpdate += decltype(VelkoraManager::onDepthUpdate)::Handler::FromCallable(
        &first, [&](const std::shared_ptr<velkora::DepthFrame>& f) {
          // The copy is taken before the stop, so it can be compared with what the second listener
          // receives.
          stopperGot = f;
          c.stop(manager);
        });
    VelkoraManager::onDepthUpdate += decltype(VelkoraManager::onDepthUpdate)::Handler::FromCallable(
        &second, [&](const std::shared_ptr<velkora::DepthFrame>& f) {
          readerGot = f;
          // Returning early on null lets the assertions after the frame report the failure instead
          // of crashing inside the raise.
          if (!f) return;
          readerHadHandle = f->HasHandle();
          // Reading a value during the raise proves that the payload is still readable, not merely
          // that the handle is set.
          pixel = f->GetValue(0);
        });
    RunFrames(1);

    ASSERT_TRUE(stopperGot);
    EXPECT_EQ(readerGot, stopperGot);
    EXPECT_TRUE(readerHadHandle);
    EXPECT_GT(pixel, 0);
    EXPECT_EQ(engine->errorCount(), 0);
    EXPECT_EQ(VelkoraManager::DepthFrame(), nullptr);
    // The test still holds the object, so it is the handle that was released, not the object that
    // was destroyed.
    EXPECT_FALSE(stopperGot->HasHandle());  // given back after the raise
    EXPECT_EQ(scripted.LiveReferences(), c.referencesAfter);
    // The events are static while the handlers refer to locals of this row, so they must be gone
    // before the next row raises anything.
    VelkoraManager::onDepthUpdate.RemoveTarget(&first);
    VelkoraManager::onDepthUpdate.RemoveTarget(&second);
  }
}

TEST_F(ManagerTest, StoppingTheRuntimeInASkeletonListenerLeavesTheNextOneItsData) {
  VelkoraManager& manager = CreateManager();
  // Keeps the tracker alive while its own event is being raised, although the manager lets go of
  // it in StopVelkora.
  const auto keepSkeletonTracker = VelkoraManager::SkeletonTracker();
  int first = 0, second = 0;
  std::shared_ptr<velkora::SkeletonData> readerGot;
  // A starting value of -1 tells a listener that never read the data from one that read zero
  // users.
  int usersRead = -1;
  using Handler = decltype(VelkoraManager::onSkeletonTrackerUpdate)::Handler;
  VelkoraManager::onSkeletonTrackerUpdate +=
      Handler::FromCallable(&first, [&](const auto&) { manager.StopVelkora(); });
  VelkoraManager::onSkeletonTrackerUpdate +=
      Handler::FromCallable(&second, [&](const std::shared_ptr<velkora::SkeletonData>& d) {
        readerGot = d;
        if (d) usersRead = d->NumUsers();
      });
  RunFrames(1);
  ASSERT_TRUE(readerGot);
  EXPECT_EQ(usersRead, 1);
  EXPECT_EQ(engine->errorCount(), 0);
  EXPECT_EQ(VelkoraManager::SkeletonData(), nullptr);
  EXPECT_EQ(scripted.LiveReferences(), 0);
  VelkoraManager::onSkeletonTrackerUpdate.RemoveTarget(&first);
  VelkoraManager::onSkeletonTrackerUpdate.RemoveTarget(&second);
}

TEST_F(ManagerTest, ListenersMaySubscribeFromAnotherThread) {
  CreateManager();
  std::atomic<bool> stop{false};
  std::atomic<int64_t> calls{0};
  std::thread subscriber([&] {
    int keys[8] = {};
    // The flag is checked only between full passes. Each pass adds eight handlers and removes all
    // eight, so the thread cannot end with one still subscribed.
    while (!stop.load()) {
      for (int& key : keys) {
        // The call count varies with thread timing and is not checked. Relaxed order is enough,
        // since no other data depends on the counter.
        VelkoraManager::onSkeletonTrackerUpdate.Add(
            decltype(VelkoraManager::onSkeletonTrackerUpdate)::Handler::FromCallable(
                &key, [&calls](const auto&) { calls.fetch_add(1, std::memory_order_relaxed); }));
      }
      for (int& key : keys) VelkoraManager::onSkeletonTrackerUpdate.RemoveTarget(&key);
    }
  });
  RunFrames(200);
  stop = true;
  // The join comes before the Empty() check, which would otherwise race with the last pass, and
  // before the locals used by the thread go out of scope.
  subscriber.join();
  EXPECT_TRUE(VelkoraManager::onSkeletonTrackerUpdate.Empty());
  // Exactly one update per frame, so the concurrent subscribing neither stopped nor repeated a
  // frame's work.
  EXPECT_EQ(scripted.updateCalls(), 200);
}

}  // namespace
}  // namespace cr
